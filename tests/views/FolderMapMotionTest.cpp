#include "MapFixture.h"

#include "views/FolderMap.h"
#include "views/FolderMapItems.h"

#include <QApplication>
#include <QPainter>
#include <algorithm>

namespace {

// Twelve files: ten photos for "Photos" (the last unticked), two for "Photos /
// Rome", one text file in no folder.
struct Sorted {
    Sorted()
    {
        for (int i = 0; i < 13; ++i)
            items.emplace_back(QStringLiteral("/home/u/Pictures/%1.%2").arg(i).arg(i < 12 ? "jpg" : "txt"),
                i < 12 ? DariVado::Kind::image : DariVado::Kind::text, 10, std::nullopt, std::nullopt);
        std::vector<QUuid> photos;
        for (int i = 0; i < 10; ++i)
            photos.push_back(items[size_t(i)].id);
        plan.buckets.push_back(Bucket(QStringLiteral("Photos"), photos, QStringLiteral("photo"), 0, QStringLiteral("Kind")));
        plan.buckets.push_back(Bucket(QStringLiteral("Photos / Rome"), {items[10].id, items[11].id}, QStringLiteral("photo"), 0, QStringLiteral("Trip")));
        plan.unticked.insert(items[9].id);
    }
    std::vector<QUuid> ids(std::initializer_list<int> indices) const
    {
        std::vector<QUuid> out;
        for (int i : indices)
            out.push_back(items[size_t(i)].id);
        return out;
    }
    std::vector<DariVado> items;
    VizeVuzi plan;
};

struct Shown {
    Shown()
    {
        map.resize(1000, 700);
        map.show();
        waitExposed(&map);
    }
    FolderMap map;
};

QUuid photos(const Sorted& s) { return s.plan.buckets[0].id; }
QUuid rome(const Sorted& s) { return s.plan.buckets[1].id; }

} // namespace

TEST(FolderMapMotion, TheFirstPlanBloomsInRingOrderAndItsNumbersCountUp)
{
    MapClock time;
    Sorted s;
    Shown view;
    FolderMap& map = view.map;
    map.show(s.items, s.plan, {});
    // Nothing has bloomed yet: the discs wait small, the numbers read 0.
    EXPECT_LT(map.hubScale(photos(s)), 0.1);
    EXPECT_EQ(map.shownCounts().value(photos(s)), 0);
    EXPECT_TRUE(map.isRolling(photos(s)));
    time.clock.advance(600 + 100);
    // A refresh while counting leaves the label to the count-up: it never jumps to the end and back.
    map.refresh(s.plan, {});
    const qint64 midway = map.shownCounts().value(photos(s));
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 9);
    time.clock.advance(100);
    EXPECT_GE(map.shownCounts().value(photos(s)), midway);
    time.clock.advance(2000);
    EXPECT_EQ(map.shownCounts().value(photos(s)), 9); // nine ticked
    EXPECT_EQ(map.shownCounts().value(rome(s)), 2);
    EXPECT_NEAR(map.hubScale(photos(s)), 1, 1e-3);
}

TEST(FolderMapMotion, AVanishedFolderMergesAsAGhostIntoTheHubThatTookItsFiles)
{
    MapClock time;
    Sorted s;
    Shown view;
    FolderMap& map = view.map;
    map.show(s.items, s.plan, {});
    time.clock.advance(3000);
    VizeVuzi merged = s.plan;
    merged.buckets.pop_back();
    merged.buckets[0].itemIDs.push_back(s.items[10].id);
    merged.buckets[0].itemIDs.push_back(s.items[11].id);
    map.show(s.items, merged, {});
    EXPECT_EQ(map.effectCount(QStringLiteral("ghost")), 1);
    EXPECT_FALSE(map.isRolling(photos(s))); // a folder that stays does not count up again
    const int bounces = map.landingBounces();
    time.clock.advance(1250);
    EXPECT_EQ(map.landingBounces(), bounces + 1);
    EXPECT_EQ(map.effectCount(QStringLiteral("wave")), 1);
    time.clock.advance(1000);
    EXPECT_EQ(map.effectCount(QStringLiteral("ghost")), 0);
    EXPECT_EQ(map.effectCount(QStringLiteral("wave")), 0);

    // A folder none of whose files stayed leaves no ghost.
    VizeVuzi other;
    other.buckets.push_back(Bucket(QStringLiteral("Texts"), {s.items[12].id}, QString(), 0, QStringLiteral("Kind")));
    map.show(s.items, other, {});
    EXPECT_EQ(map.effectCount(QStringLiteral("ghost")), 0);
}

TEST(FolderMapMotion, ReducedMotionShowsThePlanAtOnce)
{
    MapClock time(true);
    Sorted s;
    Shown view;
    FolderMap& map = view.map;
    map.show(s.items, s.plan, {});
    EXPECT_EQ(map.shownCounts().value(photos(s)), 9);
    EXPECT_DOUBLE_EQ(map.hubScale(photos(s)), 1);
    // No frame has run: every dot of a folder already stands by its own hub, nearer it than the other.
    for (int i : {0, 3, 8, 10, 11}) {
        const auto dot = map.dotLook(s.items[size_t(i)].id);
        ASSERT_TRUE(dot && dot->hub) << i;
        const QUuid other = *dot->hub == photos(s) ? rome(s) : photos(s);
        const auto own = map.hubLook(*dot->hub), far = map.hubLook(other);
        ASSERT_TRUE(own && far);
        const double toOwn = QLineF(dot->position, own->position).length();
        EXPECT_LT(toOwn, own->radius + 3 * dot->side) << i;
        EXPECT_LT(toOwn, QLineF(dot->position, far->position).length()) << i;
    }
    VizeVuzi merged = s.plan;
    merged.buckets.pop_back();
    merged.buckets[0].itemIDs.push_back(s.items[10].id);
    map.show(s.items, merged, {});
    EXPECT_EQ(map.effectCount(QStringLiteral("ghost")), 0);
    EXPECT_FALSE(map.isRolling(photos(s)));
}

TEST(FolderMapSort, ReducedMotionLandsEveryFileInOrderBeforeReturning)
{
    MapClock time(true);
    Sorted s;
    Shown view;
    FolderMap& map = view.map;
    map.show(s.items, s.plan, {});
    QStringList calls;
    bool finished = false;
    // 12 is in no folder and 9 is unticked: both stay on the map.
    map.absorb(s.ids({0, 12, 9, 10, 1}), {}, {}, [&](const QUuid& id, int n) { calls << QStringLiteral("off %1 %2").arg(id == s.items[0].id ? 0 : -1).arg(n); },
        [&](const QUuid& id, const QUuid& hub) { calls << QStringLiteral("on %1").arg(hub == rome(s) ? "rome" : hub == photos(s) ? "photos" : "?"); (void)id; },
        [&] { finished = true; });
    EXPECT_TRUE(finished);
    EXPECT_EQ(calls, (QStringList {QStringLiteral("off 0 1"), QStringLiteral("on photos"), QStringLiteral("off -1 2"), QStringLiteral("off -1 3"),
                         QStringLiteral("off -1 4"), QStringLiteral("on rome"), QStringLiteral("off -1 5"), QStringLiteral("on photos")}));
    EXPECT_FALSE(map.dotLook(s.items[0].id));
    EXPECT_FALSE(map.dotLook(s.items[10].id));
    EXPECT_TRUE(map.dotLook(s.items[12].id)); // stays where it is
    EXPECT_TRUE(map.dotLook(s.items[9].id));
    EXPECT_EQ(map.shownCounts().value(photos(s)), 2);
    EXPECT_EQ(map.shownCounts().value(rome(s)), 1);
    EXPECT_FALSE(map.isAbsorbing());

    // Undo: the dots come back to their hubs and the counts to the plan's.
    map.release(s.ids({0, 10, 1, 12}));
    ASSERT_TRUE(map.dotLook(s.items[10].id));
    EXPECT_EQ(map.dotLook(s.items[10].id)->hub, rome(s));
    EXPECT_EQ(map.shownCounts().value(photos(s)), 9);
    EXPECT_TRUE(map.isAnimating());

    // Nothing to fly, or nothing at all: done at once, the counts start from 0 only in the first case.
    int dones = 0;
    map.absorb({}, {}, {}, {}, {}, [&] { ++dones; });
    EXPECT_EQ(map.shownCounts().value(photos(s)), 9);
    map.absorb(s.ids({12}), {}, {}, {}, {}, [&] { ++dones; });
    EXPECT_EQ(dones, 2);
    EXPECT_EQ(map.shownCounts().value(photos(s)), 0);
}

TEST(FolderMapSort, FilesFlyAtTheMoversPaceAndLandingsAreRateLimited)
{
    MapClock time;
    Sorted s;
    Shown view;
    FolderMap& map = view.map;
    map.show(s.items, s.plan, {});
    time.clock.advance(3000);
    qint64 moved = 0;
    int landed = 0;
    int dones = 0;
    std::vector<int> takeOffs;
    map.absorb(s.ids({0, 1, 2, 3, 4, 5, 6, 7, 8, 10}), {}, [&] { return moved; }, [&](const QUuid&, int n) { takeOffs.push_back(n); },
        [&](const QUuid&, const QUuid&) { ++landed; }, [&] { ++dones; });
    EXPECT_TRUE(map.isAbsorbing());
    EXPECT_EQ(map.shownCounts().value(photos(s)), 0);
    time.clock.advance(500);
    EXPECT_TRUE(takeOffs.empty()); // nothing has moved on disk yet
    EXPECT_TRUE(map.dotLook(s.items[0].id));

    // The plan changes under the flight: a file is unticked; counts never pass the ticked total.
    VizeVuzi edited = s.plan;
    edited.unticked.insert(s.items[8].id);
    map.refresh(edited, {});
    moved = 10;
    for (int i = 0; i < 30; ++i) {
        time.clock.advance(33);
        EXPECT_LE(map.shownCounts().value(photos(s)), 8);
    }
    EXPECT_EQ(takeOffs.back(), 10);
    EXPECT_FALSE(map.dotLook(s.items[0].id));
    EXPECT_EQ(landed, 10);
    EXPECT_EQ(dones, 1);
    EXPECT_EQ(map.shownCounts().value(photos(s)), 8);
    EXPECT_EQ(map.shownCounts().value(rome(s)), 1);
    // Every landing bounces its hub; shockwaves and orb ripples keep their distance.
    EXPECT_EQ(map.landingBounces(), 10);
    const int waves = map.effectCount(QStringLiteral("wave"));
    const int ripples = map.effectCount(QStringLiteral("ripple"));
    EXPECT_GE(waves, 1);
    EXPECT_LE(waves, 4);
    EXPECT_GE(ripples, 1);
    EXPECT_LE(ripples, waves);
    map.showCounts({{photos(s), 9}, {QUuid::createUuid(), 4}});
    EXPECT_EQ(map.shownCounts().value(photos(s)), 9);
}

// A reading beam copied from its pictures looks as the line stroked anew:
// along and across the view, slanted, short and long, at fractions of a
// pixel, zoomed, fading; drawn twice, the second time from what the first made.
TEST(FolderMapEffects, ABeamCopiedFromItsPicturesLooksAsTheLineStroked)
{
    struct Case {
        QLineF line;
        double zoom;
        double opacity;
    };
    const Case cases[] = {
        {{20, 20, 300, 20}, 1, 1},
        {{150, 10, 150, 290}, 1, 0.5},
        {{30.3, 270.7, 280.25, 15.5}, 1, 0.8},
        {{100, 100, 104.5, 102}, 1, 1},
        {{40, 40, 200, 130}, 1.37, 0.3},
        {{260, 250, 12.6, 33.1}, 0.8, 1},
    };
    const QColor colour(10, 132, 255, 230);
    for (const Case& c : cases) {
        QImage stroked(320, 320, QImage::Format_ARGB32_Premultiplied), copied = stroked;
        stroked.fill(QColor(28, 28, 30));
        copied.fill(QColor(28, 28, 30));
        {
            QPainter p(&stroked);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(c.zoom, c.zoom);
            p.setOpacity(c.opacity);
            p.setPen(QPen(colour, 1.5));
            p.drawLine(c.line);
        }
        for (int time = 0; time < 2; ++time) {
            QPainter p(&copied);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(c.zoom, c.zoom);
            p.setOpacity(time == 0 ? 0 : c.opacity);
            FolderMapItems::drawBeam(&p, c.line.p1(), c.line.p2(), 1.5, colour);
        }
        int largest = 0;
        int lit = 0;
        for (int y = 0; y < 320; ++y)
            for (int x = 0; x < 320; ++x) {
                const QRgb a = stroked.pixel(x, y), b = copied.pixel(x, y);
                largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
                lit += a != qRgb(28, 28, 30);
            }
        EXPECT_GT(lit, 4) << c.line.x1() << "," << c.line.y1();
        EXPECT_LE(largest, 2) << c.line.x1() << "," << c.line.y1();
    }
}
