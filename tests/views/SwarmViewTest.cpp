#include "MapFixture.h"

#include "design/VKType.h"
#include "views/HoverTip.h"
#include "views/SwarmView.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>

using Group = SwarmView::Group;

TEST(SwarmView, GroupsKeepTheFiveBiggestAndGatherTheRest)
{
    const auto seven = SwarmView::groups({{QStringLiteral("a"), 40}, {QStringLiteral("b"), 30}, {QStringLiteral("c"), 20}, {QStringLiteral("d"), 10},
        {QStringLiteral("e"), 5}, {QStringLiteral("f"), 3}, {QStringLiteral("g"), 0}});
    ASSERT_EQ(seven.size(), 6u);
    EXPECT_EQ(seven[4], (Group {QStringLiteral("e"), 5}));
    EXPECT_EQ(seven[5], (Group {SwarmView::otherName(), 3}));
    EXPECT_EQ(SwarmView::groups({{QStringLiteral("b"), 12}, {QStringLiteral("a"), 12}})[0].name, QStringLiteral("a"));
    EXPECT_EQ(SwarmView::groups({{QStringLiteral("a"), 1}, {QStringLiteral("b"), 1}, {QStringLiteral("c"), 1}, {QStringLiteral("d"), 1},
                  {QStringLiteral("e"), 1}, {QStringLiteral("f"), 0}})
                  .size(),
        5u);

    const std::pair<int, int> steps[] = {{0, 1}, {120, 1}, {121, 2}, {240, 2}, {241, 5}, {1200, 10}, {6001, 100}, {120000, 1000}, {120001, 1000}};
    for (const auto& [total, step] : steps)
        EXPECT_EQ(SwarmView::filesPerDot(total), step) << total;
    EXPECT_EQ(SwarmView::spoken({{QStringLiteral("Photos"), 1}}), QStringLiteral("1 file sorted by folder: Photos 1"));
    EXPECT_EQ(SwarmView::spoken({{QStringLiteral("Photos"), 3}, {QStringLiteral("Docs"), 2}}),
        QStringLiteral("5 files sorted by folder: Photos 3, Docs 2"));
}

TEST(SwarmView, DotsSpringIntoTheirClustersOnceAndTheTipNamesTheFolder)
{
    MapClock time;
    SwarmView swarm;
    swarm.resize(600, 300);
    // 7 files at 5 per dot: one dot; 8: two.
    swarm.show({{QStringLiteral("Photos"), 480}, {QStringLiteral("Documents with a very long folder name"), 8}, {QStringLiteral("Audio"), 7},
        {QStringLiteral("Video"), 5}});
    EXPECT_EQ(swarm.perDot(), 5);
    EXPECT_FALSE(swarm.played()); // not on screen yet
    int perGroup[4] = {};
    for (const auto& dot : swarm.dots())
        ++perGroup[dot.group];
    EXPECT_EQ(perGroup[0], 96);
    EXPECT_EQ(perGroup[1], 2);
    EXPECT_EQ(perGroup[2], 1);
    // Three in the first row, the fourth centred below.
    EXPECT_NEAR(swarm.centres()[3].x(), 300, 1e-9);
    EXPECT_GT(swarm.centres()[3].y(), swarm.centres()[0].y());
    // A name too wide for its column takes two lines, broken between words.
    const QStringList lines = swarm.shownName(1).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.join(QLatin1Char(' ')), swarm.shownGroups()[1].name);
    for (const QString& line : lines)
        EXPECT_LE(QFontMetricsF(SwarmView::nameFont()).horizontalAdvance(line), swarm.nameBox(1).width()) << line.toStdString();
    EXPECT_EQ(swarm.shownName(0), QStringLiteral("Photos"));
    // The names of a row stand on one bottom line, as tall as its tallest,
    // its counts on another, however big each cluster is.
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(swarm.nameBox(i).height(), 2 * SwarmView::nameHeight);
        EXPECT_DOUBLE_EQ(swarm.nameBox(i).y(), swarm.nameBox(0).y()) << i;
        EXPECT_DOUBLE_EQ(swarm.countBox(i).y(), swarm.countBox(0).y()) << i;
        EXPECT_LE(swarm.nameBox(i).bottom(), swarm.centres()[size_t(i)].y() - swarm.radii()[size_t(i)] - 6) << i;
        EXPECT_GE(swarm.countBox(i).top(), swarm.centres()[size_t(i)].y() + swarm.radii()[size_t(i)] + 4) << i;
    }
    EXPECT_EQ(swarm.accessibleName(), SwarmView::spoken(swarm.shownGroups()));

    swarm.show();
    waitExposed(&swarm);
    EXPECT_TRUE(swarm.played());
    EXPECT_EQ(swarm.dotAt(0), swarm.dots()[0].start); // waits at its start place first
    time.clock.advance(2000);
    EXPECT_NEAR(swarm.dotAt(0).x(), swarm.dots()[0].target.x(), 0.5);
    EXPECT_DOUBLE_EQ(swarm.labelOpacity(), 1);

    // A resize shows the final picture without replaying.
    swarm.resize(700, 320);
    EXPECT_EQ(swarm.dotAt(5), swarm.dots()[5].target);

    const QPointF at = swarm.centres()[2];
    QMouseEvent move(QEvent::MouseMove, at, swarm.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&swarm, &move);
    EXPECT_TRUE(swarm.tip()->isVisible());
    EXPECT_EQ(swarm.tip()->text(), QStringLiteral("Audio · 7 files · each dot is 5 files"));
    const QPointF away(2, 2);
    QMouseEvent leave(QEvent::MouseMove, away, swarm.mapToGlobal(away), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&swarm, &leave);
    EXPECT_FALSE(swarm.tip()->isVisible());

    // Same groups and size, same picture: the start places come from fixed seeds.
    SwarmView again;
    again.resize(700, 320);
    again.show(swarm.shownGroups());
    EXPECT_EQ(again.dots()[7].start, swarm.dots()[7].start);
}

TEST(SwarmView, ReducedMotionShowsTheFinalPictureAtOnce)
{
    MapClock time(true);
    SwarmView swarm;
    swarm.resize(400, 200);
    swarm.show();
    waitExposed(&swarm);
    swarm.show({{QStringLiteral("Photos"), 1}});
    EXPECT_EQ(swarm.dots().size(), 1u);
    EXPECT_EQ(swarm.dotAt(0), swarm.dots()[0].target);
    EXPECT_DOUBLE_EQ(swarm.labelOpacity(), 1);
    EXPECT_EQ(swarm.tipText(0), QStringLiteral("Photos · 1 file"));
}

// A big folder beside small ones in a short card: every cluster keeps its
// name above it and its count below it inside the view, in two rows or one.
TEST(SwarmView, ABigClusterKeepsItsNameAndCountInside)
{
    MapClock time(true);
    for (const int height : {180, 230, 300}) {
        SwarmView swarm;
        swarm.resize(520, height);
        swarm.show({{QStringLiteral("Changelog"), 203}, {QStringLiteral("Code"), 21}, {QStringLiteral("Archives"), 17},
            {QStringLiteral("NEWS"), 13}, {QStringLiteral("README"), 11}, {QStringLiteral("Other"), 16}});
        ASSERT_EQ(swarm.centres().size(), 6u);
        for (size_t i = 0; i < swarm.centres().size(); ++i) {
            EXPECT_GE(swarm.nameBox(int(i)).top(), 0) << "cluster " << i << " at height " << height;
            EXPECT_LE(swarm.countBox(int(i)).bottom(), height) << "cluster " << i << " at height " << height;
        }
    }
}

// A folder deep in a path is named in full: the path gives way from its
// start, whole levels at a time, and nothing is cut twice.
TEST(SwarmView, ALongPathKeepsTheFolderItEndsIn)
{
    MapClock time(true);
    const QFontMetricsF metrics(SwarmView::nameFont());
    // Where two lines hold the whole path it breaks between its levels, the
    // folder whole on the second; a path whose first level alone is too
    // long for a line gives way from its start, a whole level at a time.
    const struct {
        QString path;
        QString shown;
    } cases[] {
        {QStringLiteral("Invoices › 2024 › Household and car"), QStringLiteral("Invoices › 2024 ›\nHousehold and car")},
        {QStringLiteral("فواتير ‹ ٢٠٢٤ ‹ المنزل والسيارة"), QStringLiteral("فواتير ‹ ٢٠٢٤ ‹\nالمنزل والسيارة")},
        {QStringLiteral("Letters from the tax office and the bank › 2024 › Household and car"), QStringLiteral("… › Household and car")},
    };
    for (const auto& [path, expected] : cases) {
        SwarmView swarm;
        swarm.resize(560, 300);
        swarm.show({{QStringLiteral("Rome"), 7}, {QStringLiteral("Documents"), 4}, {path, 3}});
        const QString shown = swarm.shownName(2);
        EXPECT_EQ(shown, expected);
        const QStringList lines = shown.split(QLatin1Char('\n'));
        const QRectF box = swarm.nameBox(2);
        EXPECT_EQ(box.height(), lines.size() * SwarmView::nameHeight) << shown.toStdString();
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), box.width()) << line.toStdString();
        // The row's other names stand on the same bottom line, and no name runs into the view's top.
        EXPECT_EQ(swarm.nameBox(0).bottom(), box.bottom());
        EXPECT_GE(box.top(), 0);
    }
}

// Right to left, the biggest folder's cluster stands at the right, where an
// Arabic reader starts; the rows mirror the left-to-right ones.
TEST(SwarmView, RightToLeftTheBiggestFolderComesFirstFromTheRight)
{
    MapClock time(true);
    const std::vector<SwarmView::Group> groups {{QStringLiteral("Rome"), 7}, {QStringLiteral("Documents"), 4}, {QStringLiteral("Invoices"), 3}};
    SwarmView ltr;
    ltr.resize(520, 240);
    ltr.show(groups);
    SwarmView rtl;
    rtl.setLayoutDirection(Qt::RightToLeft);
    rtl.resize(520, 240);
    rtl.show(groups);
    ASSERT_EQ(rtl.centres().size(), 3u);
    EXPECT_GT(rtl.centres()[0].x(), rtl.centres()[2].x());
    for (size_t i = 0; i < groups.size(); ++i) {
        EXPECT_DOUBLE_EQ(rtl.centres()[i].x(), 520 - ltr.centres()[i].x());
        EXPECT_DOUBLE_EQ(rtl.centres()[i].y(), ltr.centres()[i].y());
    }
}
