#include "views/FolderMapLayout.h"
#include "views/FolderMapPhysics.h"

#include <QPolygonF>
#include <QTransform>

#include <gtest/gtest.h>
#include <cmath>

using namespace FolderMapLayout;

namespace {

Bucket bucket(const QString& name, int files = 1, const QString& reason = QStringLiteral("Kind"), std::optional<QString> base = {})
{
    std::vector<QUuid> ids;
    for (int i = 0; i < files; ++i)
        ids.push_back(QUuid::createUuid());
    Bucket made(name, ids, QStringLiteral("folder"), 0, reason);
    made.base = std::move(base);
    return made;
}

Frame frame(double w, double h, bool overlay = true, double inset = 0)
{
    Frame f;
    f.bounds = {w, h};
    f.overlayShown = overlay;
    f.rightInset = inset;
    return f;
}

} // namespace

TEST(FolderMapLayout, SizesFollowTheViewAndTheFileCount)
{
    const Frame f = frame(1000, 700);
    EXPECT_DOUBLE_EQ(f.usableWidth(), 726);
    EXPECT_DOUBLE_EQ(f.ringRadius(), 203);
    // The constellation is centred in the free width and steps aside only as
    // far as its arcs and titles need to pass clear of the overlay's corner.
    const QPointF m = f.middle();
    EXPECT_DOUBLE_EQ(m.y(), 340);
    const QRectF overlay(overlayInset, overlayInset, overlayWidth, overlayHeight);
    const double clearance = std::hypot(m.x() - overlay.right(), m.y() - overlay.bottom());
    EXPECT_NEAR(clearance, 1.5 * f.ringRadius() + 20, 1e-6);
    // Piles reaching past the arcs' usual line push the arcs, and so the
    // titles outside them, farther out: the constellation steps aside for them.
    Frame piled = f;
    piled.pileReach = 90;
    EXPECT_DOUBLE_EQ(piled.arcRadius(), f.ringRadius() + 90);
    const QPointF aside = piled.middle();
    EXPECT_NEAR(std::hypot(aside.x() - overlay.right(), aside.y() - overlay.bottom()), piled.arcRadius() + 24 + 20, 1e-6);
    EXPECT_GT(m.x(), 500);
    EXPECT_LT(m.x(), 274 + 363);
    Frame mirrored = f;
    mirrored.overlayRight = true;
    EXPECT_NEAR(mirrored.middle().x(), 1000 - m.x(), 1e-6);
    EXPECT_DOUBLE_EQ(frame(1000, 1400).middle().x(), 500); // room under the overlay: right in the middle
    EXPECT_DOUBLE_EQ(f.orbSide(), 112);
    EXPECT_NEAR(f.dotSide(3, 50, 1), 22.33, 0.001);
    EXPECT_NEAR(f.dotSide(3, 50, 1.5), 33.495, 0.001);

    EXPECT_DOUBLE_EQ(frame(400, 300).orbSide(), 90);    // raised to the smallest orb
    EXPECT_DOUBLE_EQ(frame(2000, 1400).orbSide(), 150); // cut to the largest
    EXPECT_EQ(frame(1000, 700, false, 200).middle(), QPointF(400, 340));

    struct Case {
        int files;
        double side;
    } cases[] = {{0, 40}, {1, 40}, {100, 28}, {10000, 12}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(f.dotSide(0, c.files, 1), c.side) << c.files << " files, no hubs";
    EXPECT_DOUBLE_EQ(frame(4000, 3000).dotSide(2, 10, 1), 38); // held at the largest hub dot

    EXPECT_DOUBLE_EQ(hubRadius(36), 30);
    EXPECT_DOUBLE_EQ(hubRadius(4), 22);
    EXPECT_DOUBLE_EQ(hubRadius(400), 30);
}

TEST(FolderMapLayout, HubsStandOnTheRingClockwiseFromTheTop)
{
    const Frame f = frame(1000, 700);
    const QPointF middle = f.middle();
    const double r = f.ringRadius();

    const auto one = ring(f, {QStringLiteral("A")});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_DOUBLE_EQ(one[0].angle, M_PI / 2);
    EXPECT_NEAR(one[0].position.x(), middle.x(), 1e-9);
    EXPECT_NEAR(one[0].position.y(), middle.y() + r, 1e-9); // straight below the centre

    const auto two = ring(f, {QStringLiteral("A"), QStringLiteral("B")});
    EXPECT_NEAR(two[0].angle, 0, 1e-12);
    EXPECT_NEAR(two[1].angle, M_PI, 1e-12);
    EXPECT_NEAR(two[0].position.x(), middle.x() + r, 1e-9);
    EXPECT_NEAR(two[1].position.x(), middle.x() - r, 1e-9);

    EXPECT_TRUE(ring(frame(0, 700), {QStringLiteral("A")}).empty()); // a view of no width places nothing
}

TEST(FolderMapLayout, NeighboursOfOneFamilyShareAnArc)
{
    const Frame f = frame(1000, 700);
    std::vector<FamilyRun> runs;
    ring(f, {QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("B")}, &runs);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].count, 2);
    EXPECT_NEAR(runs[0].end - runs[0].start, M_PI, 1e-12);
    const auto points = arcPoints(runs[0], f);
    const QPointF first = points.front() - f.middle();
    EXPECT_NEAR(std::atan2(first.y(), first.x()), -M_PI / 2 + 0.05, 1e-9); // less 0.05 at each end
    EXPECT_NEAR(std::hypot(first.x(), first.y()), 1.38 * f.ringRadius(), 1e-9);

    runs.clear();
    ring(f, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")}, &runs);
    EXPECT_EQ(runs.size(), 3u); // only neighbours merge

    EXPECT_EQ(runTitle({QStringLiteral("Photos and trips"), 0, 1, 1}), QStringLiteral("PHOTOS AND TRIPS"));
    EXPECT_EQ(runTitle({QStringLiteral("Projects"), 0, 1, 3}), QStringLiteral("PROJECTS  ·  3"));

    // Titles stay inside the view.
    const QPointF clamped = titleCentre({QStringLiteral("A"), M_PI - 0.2, M_PI + 0.2, 1}, frame(600, 400, false), 200);
    EXPECT_GE(clamped.x(), 110);

    // A wide title never lies across its family's arc, wherever the run
    // sits: by a slanting arc it turns to lie along it, by a steep one it
    // stays level; either way it hugs the arc's middle.
    const Frame wide = frame(1180, 760, false);
    const double arc = 1.38 * wide.ringRadius();
    for (double c = 0; c < 2 * M_PI; c += M_PI / 8) {
        const FamilyRun run {QStringLiteral("A"), c - 0.3, c + 0.3, 2};
        const QPointF at = titleCentre(run, wide, 150);
        const double tilt = titleTilt(run);
        const double tangent = std::remainder(c * 180 / M_PI + 90, 180.0);
        EXPECT_NEAR(tilt, std::abs(tangent) <= 55 ? tangent : 0, 1e-9) << "run at " << c;
        QTransform turn;
        turn.translate(at.x(), at.y()).rotate(tilt);
        const QPolygonF box = turn.map(QPolygonF(QRectF(-75, -7.5, 150, 15)));
        int inside = 0;
        double nearest = 1e9;
        for (int i = 0; i < box.size() - 1; ++i)
            for (int j = 0; j <= 20; ++j) {
                const QPointF p = box[i] + (box[i + 1] - box[i]) * (j / 20.0);
                nearest = std::min(nearest, QLineF(p, wide.middle()).length());
            }
        for (int i = 0; i < 4; ++i)
            inside += QLineF(box[i], wide.middle()).length() < arc;
        EXPECT_TRUE(inside == 4 || nearest > arc) << "run at " << c;
        // And it hugs the arc, not hanging out beyond it.
        if (inside == 0) {
            EXPECT_LE(nearest - arc, 8) << "run at " << c;
        }
    }
    EXPECT_NEAR(turned(QSizeF(100, 10), 90).width(), 10, 1e-9);
    EXPECT_NEAR(turned(QSizeF(100, 10), -30).height(), 100 * 0.5 + 10 * std::cos(M_PI / 6), 1e-9);
}

TEST(FolderMapLayout, FamiliesAndShortNames)
{
    VizeVuzi plan;
    plan.buckets.push_back(bucket(QStringLiteral("Projects / Acme")));
    const Bucket acmeInvoices = bucket(QStringLiteral("Projects / Acme / Invoices"), 1, QStringLiteral("Project files"));
    const Bucket nested = bucket(QStringLiteral("Acme / Drafts"));
    plan.buckets.push_back(acmeInvoices);

    struct FamilyCase {
        Bucket bucket;
        QString family;
    } families[] = {
        {acmeInvoices, QStringLiteral("Projects")},
        {bucket(QStringLiteral("Photos 2023")), QStringLiteral("Photos and trips")},
        {bucket(QStringLiteral("Holidays / Rome")), QStringLiteral("Photos and trips")},
        {bucket(QStringLiteral("Invoices"), 1, QStringLiteral("Kind"), QStringLiteral("/home/u/Downloads")), QStringLiteral("Inside Downloads")},
        {bucket(QStringLiteral("Receipts"), 1, QStringLiteral("Your rule: receipts")), QStringLiteral("Your rules")},
        {bucket(QStringLiteral("Screenshots / Code")), QStringLiteral("Screenshots")},
        {bucket(QStringLiteral("Clients"), 1, QStringLiteral("Names share Acme")), QStringLiteral("Projects")},
        {bucket(QStringLiteral("Duplicates")), QStringLiteral("Duplicates")},
        {bucket(QStringLiteral("PDFs")), QStringLiteral("By kind of file")},
        {nested, QStringLiteral("By kind of file")},
    };
    for (const FamilyCase& c : families)
        EXPECT_EQ(family(c.bucket, plan), c.family) << c.bucket.name.toStdString();

    const Bucket code = bucket(QStringLiteral("Screenshots / Code"));
    const Bucket otherCode = bucket(QStringLiteral("Code"));
    struct NameCase {
        Bucket bucket;
        std::vector<Bucket> among;
        QString name;
    } names[] = {
        {acmeInvoices, {}, QStringLiteral("Acme › Invoices")},
        {bucket(QStringLiteral("Documents / 2024 / Tax / Forms")), {}, QStringLiteral("Tax › Forms")},
        {code, {code}, QStringLiteral("Code")},
        {code, {code, otherCode}, QStringLiteral("Screenshots › Code")},
        {bucket(QStringLiteral("Invoices"), 1, QStringLiteral("Kind"), QStringLiteral("/home/u/Work")), {}, QStringLiteral("Work › Invoices")},
        // Arabic names read from the right: the chevron points that way.
        {bucket(QStringLiteral("صور / روما")), {}, QStringLiteral("صور ‹ روما")},
    };
    for (const NameCase& c : names)
        EXPECT_EQ(shortName(c.bucket, c.among), c.name) << c.bucket.name.toStdString();
}

TEST(FolderMapLayout, RingOrderKeepsFamiliesTogetherInPlanOrder)
{
    VizeVuzi plan;
    plan.buckets = {bucket(QStringLiteral("PDFs")), bucket(QStringLiteral("Photos 2023")), bucket(QStringLiteral("Videos")),
        bucket(QStringLiteral("Holidays / Rome"))};
    const auto order = ringOrder(plan);
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0], plan.buckets[0].id);
    EXPECT_EQ(order[1], plan.buckets[2].id); // the second kind folder joins the first
    EXPECT_EQ(order[2], plan.buckets[1].id);
    EXPECT_EQ(order[3], plan.buckets[3].id);
}

// Three hubs close round a wide orb, as a narrow window shows a small plan: the
// free spots past the orb lie about as near a neighbour as their own hub, and
// a label there reads as the neighbour's name.
TEST(FolderMapLayout, ALabelStaysClearlyNearerItsOwnHubThanANeighbour)
{
    const LabelSize size {70, 17, false};
    const QPointF middle(557, 440);
    const std::vector<QPointF> hubs {{662, 374}, {452, 374}, {557, 556}};
    std::vector<QRectF> obstacles;
    for (const QPointF& hub : hubs)
        obstacles.emplace_back(hub - QPointF(24, 24), QSizeF(48, 48));
    obstacles.emplace_back(middle - QPointF(85, 85), QSizeF(170, 170));
    for (const QPointF& hub : hubs) {
        const QPointF d = hub - middle;
        const QPointF label = placeLabel(hub, 24, std::atan2(d.y(), d.x()), size, 1, obstacles, hubs);
        const double own = QLineF(label, hub).length();
        for (const QPointF& other : hubs) {
            if (other == hub)
                continue;
            EXPECT_LT(own, 0.75 * QLineF(label, other).length()) << hub.x() << "," << hub.y();
        }
    }
}

// A hub near the edge of a narrow map: its name goes where it is seen whole,
// never across the map's edge, on either side and at the top and bottom.
TEST(FolderMapLayout, ALabelStaysInsideTheMapOnScreen)
{
    const LabelSize size {96, 17, false};
    const QRectF room(6, 6, 408, 488);
    struct Edge {
        QPointF hub;
        double angle; // pointing out from the middle
    };
    const Edge edges[] {{{30, 250}, M_PI}, {{390, 250}, 0}, {{210, 24}, -M_PI / 2}, {{210, 478}, M_PI / 2}, {{24, 24}, -3 * M_PI / 4}};
    for (const Edge& edge : edges) {
        // Crowded: only spots outward are free, so only the room keeps the name in.
        std::vector<QRectF> obstacles {QRectF(edge.hub.x() - 70, edge.hub.y() - 70, 140, 140).translated(
            -80 * std::cos(edge.angle), -80 * std::sin(edge.angle))};
        const QPointF centre = placeLabel(edge.hub, 18, edge.angle, size, 1, obstacles, {}, Sight {room, {}});
        const QRectF label(centre.x() - size.width / 2, centre.y() - size.height / 2, size.width, size.height + 16);
        EXPECT_TRUE(room.contains(label)) << edge.hub.x() << "," << edge.hub.y();
    }
}

// Whatever stands over the map (the orb, the overlay) hides a name: the name
// goes where it is seen, even past a free spot under the cover.
TEST(FolderMapLayout, ALabelKeepsOutFromUnderWhatCoversTheMap)
{
    const LabelSize size {60, 17, false};
    const QPointF hub(500, 100);
    std::vector<QRectF> obstacles;
    const Sight sight {QRectF(0, 0, 1000, 700), {QRectF(400, 110, 200, 80)}}; // over the first spots inward
    const QPointF centre = placeLabel(hub, 20, -M_PI / 2, size, 1, obstacles, {}, sight);
    EXPECT_FALSE(obstacles.back().intersects(sight.covered[0])) << centre.x() << "," << centre.y();
}

// On a crowded ring a long name keeps one line, both its ends readable; a
// short one is left as it is.
TEST(FolderMapLayout, ACrowdedRingKeepsLongNamesOnOneLine)
{
    const QString longName = QStringLiteral("Holidays – United Kingdom, October 2025");
    ASSERT_TRUE(labelSize(longName).wraps);
    const QString shown = oneLine(longName);
    EXPECT_FALSE(labelSize(shown, crowdedLabelWidth).wraps);
    EXPECT_DOUBLE_EQ(labelSize(shown, crowdedLabelWidth).height, 17);
    // A name a little too wide for one line elsewhere is kept whole there.
    const QString tables = QStringLiteral("Spreadsheets and tables");
    EXPECT_EQ(oneLine(tables), tables);
    EXPECT_FALSE(labelSize(tables, crowdedLabelWidth).wraps);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Holi")) && shown.endsWith(QStringLiteral("2025")) && shown.contains(QChar(0x2026)))
        << shown.toStdString();
    EXPECT_EQ(oneLine(QStringLiteral("Audio")), QStringLiteral("Audio"));
}

// A name by its hub needs no line; one that stands off is tied to the disc's rim.
TEST(FolderMapLayout, ANameStandingOffIsTiedToItsHub)
{
    const QPointF hub(100, 100);
    EXPECT_FALSE(leader(hub, 20, QRectF(80, 125, 60, 20), 14)); // 5 points below the rim
    const auto line = leader(hub, 20, QRectF(160, 90, 60, 20), 14);
    ASSERT_TRUE(line);
    EXPECT_NEAR(line->p1().x(), 120, 1e-9); // on the rim, towards the name
    EXPECT_NEAR(line->p1().y(), 100, 1e-9);
    EXPECT_EQ(line->p2(), QPointF(160, 100)); // at the name's nearest edge
}

TEST(FolderMapLayout, LabelsTakeTheFirstFreeSpotOrTheLeastCovered)
{
    const LabelSize size {60, 17, false};
    const QPointF hub(500, 100);
    const double angle = -M_PI / 2; // the hub stands above the middle: inward is down
    std::vector<QRectF> obstacles;
    const QPointF first = placeLabel(hub, 20, angle, size, 1, obstacles);
    EXPECT_NEAR(first.x(), 500, 1e-9);
    EXPECT_NEAR(first.y(), 100 + 20 + 22, 1e-9); // ring 0, no side shift: just inside the hub
    ASSERT_EQ(obstacles.size(), 1u);

    // A second label at the same hub avoids the first one's box.
    const QPointF second = placeLabel(hub, 20, angle, size, 1, obstacles);
    EXPECT_NE(second, first);
    EXPECT_FALSE(obstacles[0].intersects(obstacles[1]));

    // Covered everywhere: the smallest overlap wins, the earliest among equals.
    std::vector<QRectF> wall {QRectF(-10000, -10000, 20000, 20000)};
    const QPointF covered = placeLabel(hub, 20, angle, size, 1, wall);
    EXPECT_NEAR(covered.y(), 142, 1e-9);
}

// A hub to the side of the orb whose fan of files reaches round under it
// keeps its name right under it, a step out past the fan's lowest files,
// not off beyond the fan on a long line.
TEST(FolderMapLayout, ANameStepsOutUnderItsHubPastTheFansLowestFiles)
{
    const LabelSize size {80, 17, false};
    for (const int files : {3, 5, 7}) {
        const MapHubSpot spot {QPointF(420, 355), hubRadius(size_t(files)), 0};
        const double dot = 16;
        std::vector<QRectF> keepOff;
        for (int i = 0; i < files; ++i) {
            const QPointF at = FolderMapPhysics::slotOf(spot, i, files, dot);
            const double room = dot / 2 + 0.2 * dot;
            keepOff.emplace_back(at - QPointF(room, room), QSizeF(2 * room, 2 * room));
        }
        const std::vector<QRectF> files0 = keepOff;
        std::vector<QRectF> obstacles {QRectF(QPointF(216, 273), QSizeF(164, 164))}; // the orb's rings
        const QPointF centre = placeLabel(spot.position, spot.radius, spot.angle, size, 1, obstacles, {}, std::nullopt, &keepOff);
        const QRectF box(centre - QPointF(size.width, size.height) / 2, QSizeF(size.width, size.height + 16));
        for (const QRectF& file : files0)
            EXPECT_FALSE(box.intersects(file)) << files << " files";
        EXPECT_NEAR(centre.x(), spot.position.x(), 1e-6) << files << " files";
        EXPECT_GT(box.top(), spot.position.y() + spot.radius) << files << " files";
        EXPECT_LE(box.top() - spot.position.y() - spot.radius, 30) << "the name drifts off its hub with " << files << " files";
    }
}

// Two hubs facing each other across the orb, kept from the spots straight
// inward and outward: both names step aside the same way on screen, so they
// read as a pair (mirror images), not one above its hub and one below.
TEST(FolderMapLayout, HubsFacingEachOtherHoldTheirNamesAlike)
{
    const LabelSize size {80, 17, false};
    const QPointF middle(500, 350);
    const std::vector<QPointF> hubs {middle + QPointF(200, 0), middle - QPointF(200, 0), middle + QPointF(0, 200), middle - QPointF(0, 200)};
    for (const auto& [first, second] : {std::pair {0, 1}, std::pair {2, 3}}) {
        std::vector<QRectF> obstacles {QRectF(middle - QPointF(170, 170), QSizeF(340, 340))};
        for (const QPointF& hub : hubs)
            obstacles.emplace_back(QRectF(middle + 1.45 * (hub - middle) - QPointF(60, 60), QSizeF(120, 120)));
        std::vector<QPointF> offsets;
        for (const int i : {first, second}) {
            const QPointF d = hubs[size_t(i)] - middle;
            offsets.push_back(placeLabel(hubs[size_t(i)], 24, std::atan2(d.y(), d.x()), size, 1, obstacles, hubs) - hubs[size_t(i)]);
        }
        if (first == 0) {
            EXPECT_NEAR(offsets[0].x(), -offsets[1].x(), 1e-6); // mirrored across the middle
            EXPECT_NEAR(offsets[0].y(), offsets[1].y(), 1e-6);
            EXPECT_GT(offsets[0].y(), 0); // below their hubs
        } else {
            EXPECT_NEAR(offsets[0].x(), offsets[1].x(), 1e-6);
            EXPECT_NEAR(offsets[0].y(), -offsets[1].y(), 1e-6);
        }
    }
}
