#include "common/TextPairs.h"

#include <gtest/gtest.h>

namespace {

// Every English/Arabic pair of the sync across computers: the status of the
// service and the line that says what another computer does.
const TextPairs::Table reviewed {
    {"Not connected", "غير مربوط"},
    {"Connected", "مربوط"},
    {"Varnok Cofra disconnected {}. Connect again to see your other Macs.", "فصل Varnok Cofra {}. اربطه مجددًا لترى أجهزة الماك الأخرى."},
    {"Looks after {}.", "يعتني بـ {}."},
    {"{} this week.", "{} هذا الأسبوع."},
    {"{} so far.", "{} حتى الآن."},
    {"Nothing sorted there yet.", "لم يُرتَّب شيء هناك بعد."},
};

} // namespace

TEST(SyncTexts, EveryPairIsReviewed) { TextPairs::expectReviewed(QStringLiteral("sync"), reviewed); }
