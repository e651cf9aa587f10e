#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// What the settings window knows of the maker's account: whether a sign-in is
// stored, its e-mail address, and how to start a sign-in in the browser or
// end one. The app fills it from the account session; until it does, nobody
// is signed in and there is nothing to sign in with. The owner calls
// announce() whenever the stored sign-in changes, from anywhere in the
// program (a sign-in that came back from the browser, a sign-out in a
// sibling program).
class AccountLink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    std::function<bool()> isSignedIn;
    std::function<std::optional<QString>()> email;
    // Opens the sign-in page in the browser; the answer comes back later.
    std::function<void()> signIn;
    // Ends the sign-in at the maker's service and forgets it here.
    std::function<void()> signOut;

    bool signedIn() const { return isSignedIn && isSignedIn(); }
    // The stored address, none when it is missing or empty.
    std::optional<QString> address() const;
    bool canSignIn() const { return bool(signIn); }

    void announce() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();
};
