/*
 * Builds the CloudError for each way cloud work can fail, with the sentence already complete and
 * the provider's name in it. Only http() and refused() carry a status, and only refused() carries
 * a provider code; the others leave status at 0, so code that branches on it must not expect a
 * value from them.
 */
#include "cloud/CloudError.h"

#include "core/L.h"

QString CloudError::plain(int status, const QString& name)
{
    switch (status) {
    case 401: return name + QStringLiteral(" signed this Mac out. Sign in again.");
    case 403: return name + QStringLiteral(" didn't allow that. Check you can change this folder in ") + name + QStringLiteral(".");
    case 404: return name + QStringLiteral(" couldn't find it. It may have been moved or removed there.");
    case 429: return name + QStringLiteral(" is busy. Try again in a minute.");
    default:
        // Any status from 500 up, such as 503, is put down to the provider; what remains, such as
        // 400 or 409, reads as a refusal.
        if (status >= 500)
            return name + QStringLiteral(" had a problem of its own. Try again in a minute.");
        return name + QStringLiteral(" turned that down. Try again in a minute.");
    }
}

CloudError CloudError::signedOut(const QString& name)
{
    // The status stays 0 here, so a test for 401 matches http(401, name) but not this error.
    return CloudError(L::t(QStringLiteral("Signed out of ") + name + QStringLiteral(". Sign in again."),
                           QStringLiteral("خرجتَ من ") + name + QStringLiteral(". سجّل الدخول مرة أخرى.")));
}

CloudError CloudError::unreachable(const QString& name)
{
    return CloudError(L::t(QStringLiteral("Couldn't reach ") + name + QStringLiteral("."),
                           QStringLiteral("تعذّر الوصول إلى ") + name + QStringLiteral(".")));
}

CloudError CloudError::refused(const QString& name, const QString& detail, int status, const QString& oauthCode)
{
    // The detail is appended unchanged and ends the sentence, so it has to be readable text. The
    // status and code travel beside it, so callers need not search the words.
    return CloudError(name + QStringLiteral(" didn't sign in: ") + detail, status, oauthCode);
}

CloudError CloudError::noAnswer(const QString& name)
{
    return CloudError(name + QStringLiteral(" didn't answer. Check the internet connection."));
}

// The status is kept as well as worded, since several statuses share one sentence and the words
// alone cannot tell them apart.
CloudError CloudError::http(int status, const QString& name) { return CloudError(plain(status, name), status); }

CloudError CloudError::unexpected(const QString& name) { return CloudError(name + QStringLiteral(" sent something unexpected.")); }

CloudError CloudError::portBusy()
{
    return CloudError(L::t(QStringLiteral("Another app is using the sign-in port. Close it and try again."),
                           QStringLiteral("تطبيق آخر يستخدم منفذ تسجيل الدخول. أغلقه وحاول مرة أخرى.")));
}

CloudError CloudError::cancelled()
{
    // One sentence covers both endings, so whoever catches this cannot tell a cancelled sign-in
    // from one that timed out.
    return CloudError(L::t(QStringLiteral("Sign-in was cancelled or took too long."),
                           QStringLiteral("أُلغي تسجيل الدخول أو استغرق وقتًا طويلًا.")));
}

CloudError CloudError::unidentified(const QString& name)
{
    return CloudError(L::t(QStringLiteral("Signed in, but ") + name + QStringLiteral(" wouldn't say which account it is."),
                           QStringLiteral("تمّ تسجيل الدخول، لكنّ ") + name + QStringLiteral(" لم يُفصح عن الحساب.")));
}
