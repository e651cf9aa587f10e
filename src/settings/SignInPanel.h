#pragma once

#include "core/SignInWords.h"

#include <QWidget>
#include <functional>
#include <optional>

class VKButton;
class VKText;

// The sign-in panel of the account sheet: the orb, the program's name, why to
// sign in, the button that starts the browser sign-in, a later button and a
// status line. A stand-in with the maker account's panel's operations until
// that panel is part of the program.
class SignInPanel : public QWidget {
    Q_OBJECT
public:
    SignInPanel(const QString& appName, const QString& why, const QString& laterTitle, VKSignIn::Words words, QWidget* parent = nullptr);

    std::function<void()> onSignIn;
    std::function<void()> onLater;

    // Shows or leaves the state of waiting for the browser.
    void waiting(bool on);
    // Says who is signed in, with the address when there is one.
    void signedIn(const std::optional<QString>& email);

    VKButton* signInButton() const { return signIn_; }
    VKButton* laterButton() const { return later_; }
    VKText* status() const { return status_; }

private:
    VKSignIn::Words words_;
    VKButton* signIn_;
    VKButton* later_;
    VKText* status_;
};
