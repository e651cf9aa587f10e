#pragma once

#include <QString>

// The ten texts of the sign-in panel; %@ takes a name or an e-mail address.
struct VKSignInWords {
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
    static VKSignInWords english(const QString& host);
    static VKSignInWords arabic(const QString& host);
};

