#include "common/TextPairs.h"

#include <gtest/gtest.h>
#include <iostream>

namespace {

// Every English/Arabic pair shown by the design kit: the Arabic
// is word for word where the product texts give it, and otherwise written as
// a careful translator would.
// "{}" stands for what the code fills in: a count, a name, a size.
const TextPairs::Table reviewed {
    {"Light", "فاتح"},
    {"Match my Mac", "مثل الماك"},
    {"Dark", "داكن"},
    {"Same as my Mac", "مثل الماك"},
    {"Version %1", "الإصدار %1"},
    {"OK", "حسنًا"},
    {"About %1", "حول %1"},
    {"Settings…", "الإعدادات…"},
    {"Quit %1", "إنهاء %1"},
    {"Edit", "تحرير"},
    {"Undo", "تراجع"},
    {"Redo", "إعادة"},
    {"Cut", "قص"},
    {"Copy", "نسخ"},
    {"Paste", "لصق"},
    {"Select All", "تحديد الكل"},
    {"Find…", "بحث…"},
    {"Window", "نافذة"},
    {"Minimise", "تصغير"},
    {"Zoom", "تكبير"},
    {"Close", "إغلاق"},
    {"Bring All to Front", "إحضار الكل إلى الأمام"},
    {"Close this notice", "إغلاق هذا التنبيه"},
    {"Working", "جارٍ العمل"},
    {"Score %1 out of 100", "النتيجة %1 من 100"},
    {"No score yet", "لا نتيجة بعد"},
    {"%1 Settings", "إعدادات %1"},
    {"Settings pages", "صفحات الإعدادات"},
    {"Sign in with Varnok", "سجّل الدخول عبر Varnok"},
    {"Use another account", "استخدم حسابًا آخر"},
    {"Not now", "ليس الآن"},
    {"Finish signing in in your browser. This window updates by itself.", "أكمل تسجيل الدخول في المتصفح. ستتحدث هذه النافذة وحدها."},
    {"Sign out", "سجّل الخروج"},
    {"Sign Out", "تسجيل الخروج"},
    {"Connect Varnok Cofra", "اربط Varnok Cofra"},
    {"Connect Varnok Cofra to keep this on your other Macs.", "اربط Varnok Cofra لتحتفظ بهذا على أجهزتك الأخرى."},
    {"Up to date", "محدّث"},
    {"Cancel", "إلغاء"},
    {"Try again", "حاول مجددًا"},
    {"You're offline. This carries on when you're back.", "أنت غير متصل. سيُستأنف هذا عند عودتك."},
    {"Signed in as %1", "مسجّل الدخول باسم %1"},
    {"Continue as %1", "تابع باسم %1"},
};

} // namespace

TEST(DesignTexts, EveryPairReadsAsReviewed)
{
    const auto code = TextPairs::inSources(QStringLiteral("design"));
    ASSERT_FALSE(code.empty());
    for (const QString& fault : TextPairs::faults(code, reviewed))
        ADD_FAILURE() << fault.toStdString();
    // Texts added or reworded since the review are listed for the next one.
    for (const QString& row : TextPairs::untabled(code, reviewed))
        std::cout << "not reviewed yet: " << row.toStdString() << '\n';
    for (const QString& row : TextPairs::unused(code, reviewed))
        std::cout << "no longer shown: " << row.toStdString() << '\n';
}
