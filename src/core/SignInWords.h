#pragma once

#include <QString>

namespace VKSignIn {

// The ten texts of the sign-in panel; %@ takes a name or an e-mail address.
struct Words {
    QString signIn;
    QString signInTip;
    QString useAnother;
    QString useAnotherTip;
    QString continueAs;
    QString continueTip;
    QString waiting;
    QString openAgain;
    QString signedInAs;
    QString signedIn;

    // `host` is the maker's web site host, without scheme or path.
    static Words english(const QString& host);
    static Words arabic(const QString& host);
};

} // namespace VKSignIn
