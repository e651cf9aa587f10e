#include "common/TextPairs.h"

#include <gtest/gtest.h>

namespace {

// Every English/Arabic pair of the cloud work. "{}" stands for what the code
// fills in: a provider's name, a file's name, the system's reason.
const TextPairs::Table reviewed {
    {"Signed out of {}. Sign in again.", "خرجتَ من {}. سجّل الدخول مرة أخرى."},
    {"Couldn't reach {}.", "تعذّر الوصول إلى {}."},
    {"This drive can't hand over a copy of {}.", "لا يستطيع هذا القرص تسليم نسخة من {}."},
    {"This drive can't be listed yet.", "لا يمكن عرض محتوى هذا القرص بعد."},
    {"Couldn't save the copy of {}: {}", "تعذّر حفظ نسخة {}: {}"},
};

TEST(CloudTexts, EveryPairIsReviewed)
{
    TextPairs::expectReviewed(QStringLiteral("cloud"), reviewed);
}

} // namespace
