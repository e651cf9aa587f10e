/*
 * Checks how Planner::segment breaks one large bucket into sub-folders, by month where the dates
 * allow it and by label otherwise. Each test makes file records, puts their ids in a plan with
 * planOf, and compares the bucket names that come back, in order. The records go to segment beside
 * the plan, because a bucket holds ids and not the dates or labels to split by.
 */
#include "PlanningRecords.h"
#include "planning/BucketSplitter.h"

#include <gtest/gtest.h>

using namespace PlanningRecords;

namespace {

// Files are numbered across the months, not within one, so names stay distinct: with counts 7 and
// 10 the second month runs from p7 to p16.
std::vector<DariVado> photosOf(const std::vector<std::pair<QDateTime, int>>& months)
{
    std::vector<DariVado> files;
    for (const auto& [date, count] : months)
        for (int i = 0; i < count; ++i)
            files.push_back(photo(QStringLiteral("p%1.jpg").arg(files.size()), date));
    return files;
}

// Puts `before` empty buckets with hues 0 to before - 1 ahead of the one under test, which takes
// hue `before`. That lets a test see that new sub-folders get hues not yet in use.
VizeVuzi planOf(const std::vector<DariVado>& files, const QString& name = "Photos", int before = 0)
{
    VizeVuzi plan;
    for (int i = 0; i < before; ++i)
        plan.buckets.emplace_back(QStringLiteral("Other %1").arg(i), std::vector<QUuid> {}, "folder", i, "r");
    plan.buckets.emplace_back(name, ids(files), "photo.on.rectangle", before, "Photo files");
    return plan;
}

QStringList names(const VizeVuzi& plan)
{
    QStringList out;
    for (const Bucket& bucket : plan.buckets)
        out << bucket.name;
    return out;
}

} // namespace

TEST(BucketSplitter, SplitsByMonthLargestFirst)
{
    // The months are given out of order and with different counts, so the expected order of 10, 8
    // and 7 files can come only from sorting by size.
    auto files = photosOf({{local(2025, 3, 1), 7}, {local(2025, 1, 1), 10}, {local(2025, 2, 1), 8}});
    const VizeVuzi split = Planner::segment(planOf(files, "Photos", 6), files);
    // mid(6) skips the six filler buckets, which stay in front of the split one.
    EXPECT_EQ(names(split).mid(6), (QStringList {"Photos / January 2025", "Photos / February 2025", "Photos / March 2025"}));
    EXPECT_EQ(split.buckets[6].hue, 7); // after the 7 buckets in use
    EXPECT_EQ(split.buckets[7].hue, 8);
    EXPECT_EQ(split.buckets[6].reason, "Photo files, January 2025");
    EXPECT_EQ(split.buckets[6].itemIDs.size(), 10u);

    // 24 files are never split.
    files.pop_back();
    // The 7, 10 and 8 files above make 25, which is split. Taking one away gives 24, so this pair
    // of checks pins the limit from both sides.
    EXPECT_EQ(names(Planner::segment(planOf(files), files)), QStringList {"Photos"});
}

TEST(BucketSplitter, SmallAndUndatedGroupsStayInTheParent)
{
    // With the six undated files below this makes 30, enough to split. The 3 of August are too few
    // for a sub-folder of their own.
    auto files = photosOf({{local(2024, 6, 1), 12}, {local(2024, 7, 1), 9}, {local(2024, 8, 1), 3}});
    for (int i = 0; i < 6; ++i)
        files.push_back(record(QStringLiteral("undated%1.jpg").arg(i), DariVado::Kind::photo));
    const VizeVuzi plan = planOf(files);
    const VizeVuzi split = Planner::segment(plan, files);
    ASSERT_EQ(names(split), (QStringList {"Photos / June 2024", "Photos / July 2024", "Photos"}));
    EXPECT_EQ(split.buckets[2].id, plan.buckets[0].id); // the parent, after its sub-folders
    EXPECT_EQ(split.buckets[2].itemIDs.size(), 9u);     // 3 of August and 6 undated
}

TEST(BucketSplitter, FallsBackToLabelsAndNeverSplitsProjectsOrTrips)
{
    // 27 of March and 3 of April: months are not usable, labels are.
    auto files = photosOf({{local(2025, 3, 1), 27}, {local(2025, 4, 1), 3}});
    // The sets are dealt out in turn, so the 30 files fall into five groups of 6.
    const QList<QStringList> labels {{"desserts", "food"}, {"food", "mains"}, {"food", "table"}, {"dog"}, {}};
    for (size_t i = 0; i < files.size(); ++i)
        files[i].editFindings().labels = labels[int(i % labels.size())];
    const VizeVuzi split = Planner::segment(planOf(files, "Images"), files);
    // "table" gets no sub-folder, so its six files go under plain Food.
    EXPECT_EQ(names(split), (QStringList {"Images / Food / Desserts", "Images / Food / Mains", "Images / Food",
                                          "Images / Dog", "Images"}));
    EXPECT_EQ(split.buckets.back().itemIDs.size(), 6u); // the unlabelled

    // These are the files that were just split as "Images", so the bucket's name alone must hold
    // the split back.
    for (const QString& name : {QString("Projects / Alpha"), QString::fromUtf8("Holidays – France, June 2024"),
                                QString::fromUtf8("Photos – London, March 2025")})
        EXPECT_EQ(names(Planner::segment(planOf(files, name), files)), QStringList {name});

    // Neither grouping usable: the bucket stays whole.
    for (auto& file : files)
        file.editFindings().labels.clear();
    EXPECT_EQ(names(Planner::segment(planOf(files), files)), QStringList {"Photos"});
}

TEST(BucketSplitter, LabelKeys)
{
    DariVado file = record("x.jpg", DariVado::Kind::image);
    // The first label is not simply copied: "salads and fruit" gains the Food parent and a
    // capital, "food" does not repeat itself, and "dog" ahead of "desserts" gives Dog with no food
    // part.
    const std::pair<QStringList, QString> cases[] = {
        {{}, "Other"},
        {{"salads and fruit"}, "Food / Salads and fruit"},
        {{"food"}, "Food"},
        {{"dog", "desserts"}, "Dog"},
    };
    for (const auto& [labels, key] : cases) {
        file.editFindings().labels = labels;
        EXPECT_EQ(Planner::labelKey(file), key);
    }
}
