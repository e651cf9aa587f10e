/*
 * Checks that view modes survive conversion to stored text or segment index and back, with graph
 * as the fallback.
 */
#include "views/CentreView.h"

#include <gtest/gtest.h>

TEST(ViewModes, StoredTextsRoundTripAndAnythingElseReadsAsTheMap)
{
    for (ViewMode mode : {ViewMode::graph, ViewMode::list, ViewMode::cloud, ViewMode::grid, ViewMode::folder}) {
        EXPECT_EQ(ViewModes::fromRaw(ViewModes::rawValue(mode)), mode);
        EXPECT_EQ(ViewModes::atSegment(ViewModes::segment(mode)), mode);
    }
    // A round trip would still pass if both directions changed together, so literals pin one text
    // and one index.
    EXPECT_EQ(ViewModes::rawValue(ViewMode::grid), QStringLiteral("grid"));
    EXPECT_EQ(ViewModes::segment(ViewMode::folder), 4);
    // Matching is exact: a capital or leading space misses.
    for (const QString& raw : {QString(), QStringLiteral("Graph"), QStringLiteral("tiles"), QStringLiteral(" list")})
        EXPECT_EQ(ViewModes::fromRaw(raw), ViewMode::graph) << raw.toStdString();
    EXPECT_EQ(ViewModes::atSegment(-1), ViewMode::graph);
    EXPECT_EQ(ViewModes::atSegment(5), ViewMode::graph);
}
