/*
 * Builds the sign-in texts in English or Arabic. The host is joined into the two tips that mention
 * the browser page right away, while %@ stays in the texts as a mark to be replaced later.
 */
#include "core/SignInWords.h"

VKSignInWords VKSignInWords::english(const QString& host)
{
    // The values fill the struct by position, in the order its fields are declared. All are
    // QString, so two swapped lines would still compile and show the wrong text.
    return {QStringLiteral("Sign in with Varnok"),
        QStringLiteral("Opens ") + host + QStringLiteral(" in your browser to sign in"),
        QStringLiteral("Use another account"),
        QStringLiteral("Opens ") + host + QStringLiteral(" in your browser to sign in with a different account"),
        QStringLiteral("Continue as %@"),
        QStringLiteral("Sign in as %@, the account Varnok Pember uses"),
        QStringLiteral("Finish signing in in your browser. This window updates by itself."),
        QStringLiteral("Open the sign-in page again"),
        QStringLiteral("Signed in as %@"),
        QStringLiteral("Signed in")};
}

VKSignInWords VKSignInWords::arabic(const QString& host)
{
    // Same order as in english, with %@ in the fifth, sixth and ninth texts.
    return {QStringLiteral("سجّل الدخول عبر Varnok"),
        QStringLiteral("يفتح ") + host + QStringLiteral(" في المتصفح لتسجيل الدخول"),
        QStringLiteral("استخدم حسابًا آخر"),
        QStringLiteral("يفتح ") + host + QStringLiteral(" في المتصفح لتسجيل الدخول بحساب آخر"),
        QStringLiteral("تابع باسم %@"),
        QStringLiteral("سجّل الدخول باسم %@، الحساب الذي يستخدمه Varnok Pember"),
        QStringLiteral("أكمل تسجيل الدخول في المتصفح. ستتحدث هذه النافذة وحدها."),
        QStringLiteral("افتح صفحة تسجيل الدخول مجددًا"),
        QStringLiteral("مسجّل الدخول باسم %@"),
        QStringLiteral("مسجّل الدخول")};
}

