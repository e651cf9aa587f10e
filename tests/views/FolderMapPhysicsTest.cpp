#include "views/FolderMapPhysics.h"
#include "views/FolderMapLayout.h"

#include <gtest/gtest.h>
#include <QLineF>
#include <cmath>
#include <functional>

namespace {

MapField field()
{
    MapField f;
    f.dotSide = 20;
    f.width = 1000;
    f.height = 700;
    f.middle = {500, 340};
    return f;
}

// A hub at `at` with `count` dots placed near it.
QUuid addHub(FolderMapPhysics& physics, QPointF at, int count, std::vector<QUuid>* dots = nullptr)
{
    const QUuid hub = QUuid::createUuid();
    physics.hubs.insert(hub, {at, 20, 0});
    for (int i = 0; i < count; ++i) {
        const QUuid id = QUuid::createUuid();
        physics.dots.insert(id, {at + QPointF(40 + i * 3, i * 3), {}, hub, false});
        physics.order.push_back(id);
        if (dots)
            dots->push_back(id);
    }
    return hub;
}

} // namespace

TEST(FolderMapPhysics, TheSeventhDotOfAHubIsParkedAtItsCentre)
{
    FolderMapPhysics physics;
    std::vector<QUuid> dots;
    addHub(physics, {600, 300}, 7, &dots);
    physics.step(field());
    EXPECT_EQ(physics.overflow(), QSet<QUuid>({dots[6]}));
    EXPECT_EQ(physics.dots[dots[6]].position, QPointF(600, 300));
    EXPECT_EQ(physics.dots[dots[6]].velocity, QPointF());
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(physics.overflow().contains(dots[size_t(i)]));
    EXPECT_NEAR(physics.tick, 1.0 / 60, 1e-12);
}

// The parked set follows the dots from step to step: a dot that leaves its
// hub, leaves the map or moves up into the fan is parked no longer.
TEST(FolderMapPhysics, ParkedDotsFollowTheChangesBetweenSteps)
{
    FolderMapPhysics physics;
    std::vector<QUuid> dots;
    addHub(physics, {600, 300}, 9, &dots);
    physics.step(field());
    ASSERT_EQ(physics.overflow(), QSet<QUuid>({dots[6], dots[7], dots[8]}));

    physics.dots[dots[8]].hub.reset(); // off its folder: a free dot
    physics.step(field());
    EXPECT_EQ(physics.overflow(), QSet<QUuid>({dots[6], dots[7]}));

    physics.dots.remove(dots[0]); // its file flew away: the first parked dot joins the fan
    physics.step(field());
    EXPECT_EQ(physics.overflow(), QSet<QUuid>({dots[7]}));

    physics.dots.remove(dots[7]); // a parked dot leaves the map
    physics.step(field());
    EXPECT_TRUE(physics.overflow().isEmpty());
    physics.dots.insert(dots[7], {QPointF(600, 300), {}, physics.dots[dots[1]].hub, false}); // and comes back, last in line
    physics.order.push_back(dots[7]);
    physics.step(field());
    EXPECT_EQ(physics.overflow(), QSet<QUuid>({dots[7]}));
}

// A kept grouping is made again when the map says something changed, and
// when dots come or go even unsaid.
TEST(FolderMapPhysics, AKeptGroupingFollowsTheChanges)
{
    FolderMapPhysics physics;
    std::vector<QUuid> dots;
    addHub(physics, {600, 300}, 9, &dots);
    physics.step(field(), true);
    ASSERT_EQ(physics.overflow(), QSet<QUuid>({dots[6], dots[7], dots[8]}));

    physics.dots[dots[8]].hub.reset();
    physics.step(field(), true);
    EXPECT_EQ(physics.overflow(), QSet<QUuid>({dots[6], dots[7], dots[8]})) << "kept while nothing is said";
    physics.changed();
    physics.step(field(), true);
    EXPECT_EQ(physics.overflow(), QSet<QUuid>({dots[6], dots[7]}));

    physics.dots.remove(dots[0]);
    physics.step(field(), true);
    EXPECT_EQ(physics.overflow(), QSet<QUuid>({dots[7]}));
    physics.dots.insert(dots[0], {QPointF(600, 300), {}, physics.dots[dots[1]].hub, false});
    physics.order.push_back(dots[0]);
    physics.step(field(), true);
    EXPECT_EQ(physics.overflow(), QSet<QUuid>({dots[7], dots[0]}));
}

TEST(FolderMapPhysics, KeepingTheGroupingMovesTheDotsAsRegroupingEveryStep)
{
    // Two hubs with long queues behind their fans, and free dots: stepped with
    // the grouping kept, and grouped afresh every step, they move alike, also
    // when a hub moves, a dot changes hub and the head of a queue leaves.
    FolderMapPhysics kept;
    std::vector<QUuid> dots;
    const QUuid first = addHub(kept, {300, 300}, 40, &dots);
    const QUuid second = addHub(kept, {700, 400}, 25, &dots);
    for (int i = 0; i < 10; ++i) {
        const QUuid id = QUuid::createUuid();
        kept.dots.insert(id, {{450.0 + 7 * i, 200.0 + 5 * i}, {}, std::nullopt, false});
        kept.order.push_back(id);
    }
    FolderMapPhysics afresh = kept;
    const auto both = [&](const std::function<void(FolderMapPhysics&)>& change) {
        change(kept);
        change(afresh);
        kept.changed();
    };
    for (int step = 0; step < 300; ++step) {
        if (step == 100)
            both([&](FolderMapPhysics& p) { p.hubs[first].position = {350, 260}; });
        if (step == 150)
            both([&](FolderMapPhysics& p) { p.dots[dots[30]].hub = second; });
        if (step == 200)
            both([&](FolderMapPhysics& p) {
                p.dots.remove(dots[0]);
                std::erase(p.order, dots[0]);
            });
        kept.step(field(), true);
        afresh.step(field(), false);
    }
    EXPECT_EQ(kept.overflow(), afresh.overflow());
    EXPECT_EQ(kept.overflow().size(), 40 - 1 - 1 - FolderMapPhysics::fanLimit + 25 + 1 - FolderMapPhysics::fanLimit);
    for (auto it = afresh.dots.cbegin(); it != afresh.dots.cend(); ++it) {
        const MapDot& a = kept.dots[it.key()];
        EXPECT_EQ(a.position, it->position);
        EXPECT_EQ(a.velocity, it->velocity);
        EXPECT_EQ(a.parked, it->parked);
        // A parked dot stands on its hub where the hub is now.
        if (a.parked) {
            EXPECT_EQ(a.position, kept.hubs[*a.hub].position);
        }
    }
}

TEST(FolderMapPhysics, ALoneDotSettlesInItsSlotAndStops)
{
    FolderMapPhysics physics;
    std::vector<QUuid> dots;
    addHub(physics, {600, 300}, 1, &dots);
    double moved = 1;
    for (int i = 0; i < 3000 && moved > 0; ++i)
        moved = physics.step(field());
    EXPECT_EQ(moved, 0);
    const MapDot& dot = physics.dots[dots[0]];
    EXPECT_EQ(dot.velocity, QPointF());
    EXPECT_NEAR(dot.position.x(), 600 + 20 + 0.95 * 20, 1.0); // at the hub's angle, 0.95 s beyond the rim
    EXPECT_NEAR(dot.position.y(), 300, 1.0);
}

TEST(FolderMapPhysics, FreeDotsSwirlOrSettleOnTheirLanes)
{
    FolderMapPhysics physics;
    const QUuid id = QUuid::createUuid();
    physics.dots.insert(id, {{500 + 150, 340}, {}, std::nullopt, false});
    physics.order.push_back(id);
    MapField still = field();
    for (int i = 0; i < 4000; ++i)
        physics.step(still);
    const QPointF d = physics.dots[id].position - still.middle;
    EXPECT_NEAR(std::hypot(d.x(), d.y()), 0.22 * 700, 0.5); // lane 0

    MapField swirling = field();
    swirling.swirl = 1.1;
    EXPECT_GT(physics.step(swirling), 0.05); // never calm while it swirls
}

// Files burst from one point: a dot a fraction of a pixel from the others
// still there parts from them gently instead of flying across the map.
TEST(FolderMapPhysics, DotsAlmostOnOneAnotherPartGently)
{
    for (const double apart : {0.15, 0.4}) {
        FolderMapPhysics physics;
        const MapField still = field();
        for (const QPointF at : {still.middle + QPointF(apart, 0), still.middle, still.middle}) {
            const QUuid id = QUuid::createUuid();
            physics.dots.insert(id, {at, {}, std::nullopt, false});
            physics.order.push_back(id);
        }
        physics.step(still);
        for (const QUuid& id : physics.order)
            EXPECT_LT(QLineF(physics.dots[id].position, still.middle).length(), 0.6 * still.dotSide) << apart;
    }
}

// A narrow map beside the overlay: every free dot keeps to a lane inside the
// free part, none pressed against the view's border or under the overlay:
// a card keeps a clear band between it and the columns beside the map.
TEST(FolderMapPhysics, FreeLanesStayInsideTheFreePartOfTheMap)
{
    FolderMapPhysics physics;
    MapField narrow = field();
    narrow.dotSide = 38;
    narrow.width = 692;
    narrow.height = 730;
    narrow.usableWidth = 692 - 274;
    narrow.middle = {274 + narrow.usableWidth / 2, 730 / 2.0 - 10};
    for (int i = 0; i < 10; ++i) {
        const QUuid id = QUuid::createUuid();
        physics.dots.insert(id, {narrow.middle + QPointF(10 + i, i), {}, std::nullopt, false});
        physics.order.push_back(id);
    }
    for (int i = 0; i < 4000; ++i)
        physics.step(narrow);
    const double margin = 12 + narrow.dotSide / 2;
    for (const QUuid& id : physics.order) {
        const QPointF at = physics.dots[id].position;
        EXPECT_GE(at.x(), 274 + margin - 1) << "under the overlay";
        EXPECT_LT(at.x(), narrow.width - margin - 1) << "against the right edge";
        EXPECT_GT(at.y(), margin + 1);
        EXPECT_LT(at.y(), narrow.height - margin - 1);
    }
}

TEST(FolderMapPhysics, EdgeCasesOfTheStep)
{
    FolderMapPhysics physics;
    const QUuid hub = QUuid::createUuid();
    physics.hubs.insert(hub, {{500, 300}, 20, 0});
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    const QUuid gone = QUuid::createUuid();
    const QUuid outside = QUuid::createUuid();
    physics.dots.insert(a, {{539, 300}, {}, hub, false});
    physics.dots.insert(b, {{539, 300}, {}, hub, false});
    physics.dots.insert(outside, {{5000, -50}, {3, -3}, std::nullopt, false});
    physics.order = {a, gone, b, outside};
    physics.step(field());
    EXPECT_EQ(physics.order, (std::vector<QUuid> {a, b, outside})); // an id without a dot is dropped
    const MapDot& out = physics.dots[outside];
    EXPECT_EQ(out.position, QPointF(1000 - 22, 22)); // back inside the border at once, clear of it
    EXPECT_EQ(out.velocity, QPointF());
}

// Sixteen full hubs on the ring of a small map: each fan closes up enough to
// keep its cards clear of its neighbours' cards and discs, so the piles stay
// apart and each reads as its own hub's.
TEST(FolderMapPhysics, FansOnACrowdedRingKeepApart)
{
    for (const QSizeF size : {QSizeF(1000, 700), QSizeF(820, 560), QSizeF(1440, 900)}) {
        FolderMapLayout::Frame frame;
        frame.bounds = size;
        const auto places = FolderMapLayout::ring(frame, std::vector<QString>(16, QStringLiteral("By kind of file")));
        MapField f;
        f.width = size.width();
        f.height = size.height();
        f.middle = frame.middle();
        f.dotSide = frame.dotSide(16, 96, 1);
        FolderMapPhysics physics;
        std::vector<QUuid> hubs;
        for (const auto& place : places) {
            const QUuid hub = QUuid::createUuid();
            physics.hubs.insert(hub, {place.position, 30, place.angle, place.neighbour});
            hubs.push_back(hub);
            for (int i = 0; i < 6; ++i) {
                const QUuid id = QUuid::createUuid();
                physics.dots.insert(id, {place.position, {}, hub, false});
                physics.order.push_back(id);
            }
        }
        physics.settle(f);
        for (int i = 0; i < 600; ++i)
            physics.step(f);
        const double s = f.dotSide;
        for (const auto& [id, dot] : physics.dots.asKeyValueRange()) {
            const QRectF card(dot.position - QPointF(s, s) / 2, QSizeF(s, s));
            for (const auto& [other, next] : physics.dots.asKeyValueRange()) {
                if (next.hub != dot.hub) {
                    EXPECT_FALSE(card.intersects(QRectF(next.position - QPointF(s, s) / 2, QSizeF(s, s))))
                        << "two hubs' cards meet at " << size.width() << "x" << size.height();
                }
            }
            for (const QUuid& hub : hubs)
                if (hub != *dot.hub) {
                    const MapHubSpot& spot = physics.hubs[hub];
                    EXPECT_GT(QLineF(dot.position, spot.position).length(), spot.radius) << "a card lies on another hub's disc";
                }
        }
    }
}
