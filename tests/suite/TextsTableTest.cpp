#include "common/TextPairs.h"

#include <gtest/gtest.h>

namespace {

// Every English/Arabic pair the suite's services show.
// "{}" stands for what the code fills in: an address.
const TextPairs::Table reviewed {
    {"Signed in as your Varnok Account.", "مسجّل الدخول باسم حساب Varnok."},
    {"Signed in as {}.", "مسجّل الدخول باسم {}."},
};

} // namespace

TEST(SuiteTexts, EveryPairReadsAsReviewed)
{
    TextPairs::expectReviewed(QStringLiteral("suite"), reviewed);
}
