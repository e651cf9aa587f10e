#include "common/TextPairs.h"

#include <gtest/gtest.h>

namespace {

// Every English/Arabic pair the suite's services show.
// "{}" stands for what the code fills in: an address, a name and version, a reason.
const TextPairs::Table reviewed {
    {"Signed in as your Varnok Account.", "مسجّل الدخول باسم حساب Varnok."},
    {"Signed in as {}.", "مسجّل الدخول باسم {}."},
    {"{} is ready", "{} جاهز"},
    {"A newer version is available. You have {}", "تتوفّر نسخة أحدث. لديك {}"},
    {"{} is the latest version.", "{} هي أحدث نسخة."},
    {"Couldn't download it. Your current version still works.", "تعذّر تنزيله. نسختك الحالية ما زالت تعمل."},
    {"The download didn't match. Nothing was changed.", "التنزيل غير مطابق. لم يتغيّر شيء."},
    {"Couldn't replace the app: {}", "تعذّر استبدال التطبيق: {}"},
    {"The update isn't signed by Varnok, so it wasn't installed.", "التحديث غير موقَّع من Varnok، لذلك لم يُثبَّت."},
};

} // namespace

TEST(SuiteTexts, EveryPairReadsAsReviewed)
{
    TextPairs::expectReviewed(QStringLiteral("suite"), reviewed);
}
