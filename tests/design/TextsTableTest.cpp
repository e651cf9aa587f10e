#include "common/TextPairs.h"

#include <gtest/gtest.h>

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
    {"Close without doing anything", "أغلق دون فعل أي شيء"},
    {"Try again", "حاول مجددًا"},
    {"You're offline. This carries on when you're back.", "أنت غير متصل. سيُستأنف هذا عند عودتك."},
    {"Signed in as %1", "مسجّل الدخول باسم %1"},
    {"Continue as %1", "تابع باسم %1"},
};

} // namespace

TEST(DesignTexts, EveryPairReadsAsReviewed)
{
    TextPairs::expectReviewed(QStringLiteral("design"), reviewed);
}
