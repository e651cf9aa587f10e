#include "MapFixture.h"

#include "views/FolderMap.h"
#include "views/FolderMapItems.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QRandomGenerator>
#include <cmath>
#include <functional>

namespace {

// Enough files that their dots cannot all be made in one slice: four folders
// (one switched off), every seventh file unticked, every eleventh in no folder.
struct BigFolder {
    explicit BigFolder(int count = 5000)
    {
        std::vector<QUuid> folders[4];
        for (int i = 0; i < count; ++i) {
            items.emplace_back(QStringLiteral("/home/u/Big/%1.txt").arg(i), DariVado::Kind::text, 1, std::nullopt, std::nullopt);
            if (i % 11 != 0)
                folders[i % 4].push_back(items.back().id);
            if (i % 7 == 0)
                plan.unticked.insert(items.back().id);
        }
        const char* names[] = {"Texts", "Notes", "Letters", "Drafts"};
        for (int k = 0; k < 4; ++k) {
            Bucket bucket(QLatin1String(names[k]), folders[k], QStringLiteral("doc"), 0, QStringLiteral("Kind"));
            bucket.isEnabled = k != 3;
            plan.buckets.push_back(bucket);
        }
    }
    std::vector<QUuid> ids() const
    {
        std::vector<QUuid> out;
        for (const DariVado& item : items)
            out.push_back(item.id);
        return out;
    }
    std::vector<DariVado> items;
    VizeVuzi plan;
};

// 400 white dots in a 20 by 20 grid, 22 pixels apart, showing `picture`:
// each its own copy, as photos have, or all one image, as an icon card is.
struct DotGrid {
    static constexpr int count = 400;
    DotGrid(const QImage& picture, bool ownCopies)
    {
        scene.addItem(drawn);
        for (int i = 0; i < count; ++i) {
            auto& dot = dots.emplace_back(std::make_unique<FolderMapItems::DotItem>());
            dot->fill = Qt::white;
            dot->border = Qt::white;
            dot->picture = ownCopies ? picture.copy() : picture;
            dot->setPos(QPointF(11 + 22 * (i % 20), 11 + 22 * (i / 20)));
            drawn->add(dot.get());
        }
    }
    // One of the map's own paints; true while pictures still wait for their sprites.
    bool paint()
    {
        FolderMapItems::DotItem::beginPaint();
        grab();
        return FolderMapItems::DotItem::endPaint();
    }
    // A paint from outside the map's own, as a grab is.
    void grab()
    {
        canvas.fill(Qt::black);
        QPainter painter(&canvas);
        scene.render(&painter, QRectF(0, 0, 440, 440), QRectF(0, 0, 440, 440));
    }
    // How many dots show a pixel that `matches` in their middle, or on their left edge.
    int countShowing(const std::function<bool(QRgb)>& matches, bool leftEdge = false) const
    {
        int n = 0;
        for (int i = 0; i < count; ++i)
            n += matches(canvas.pixel(22 * (i % 20) + (leftEdge ? 0 : 11), 11 + 22 * (i / 20)));
        return n;
    }
    QGraphicsScene scene;
    FolderMapItems::DotsItem* drawn = new FolderMapItems::DotsItem(false);
    std::vector<std::unique_ptr<FolderMapItems::DotItem>> dots;
    QImage canvas {440, 440, QImage::Format_ARGB32_Premultiplied};
};

// Counts the paints of the widget it watches.
struct PaintCounter : QObject {
    int* paints;
    explicit PaintCounter(int* p) : paints(p) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        *paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

struct OpenMap {
    OpenMap()
    {
        map.resize(1000, 700);
        map.show();
        waitExposed(&map);
    }
    FolderMap map;
};

enum class Side { compared, notCompared };

// Every file's dot looks the same on both maps.
void expectSameLooks(const OpenMap& sliced, const OpenMap& whole, const std::vector<DariVado>& items, Side side)
{
    for (const DariVado& item : items) {
        const auto a = sliced.map.dotLook(item.id);
        const auto b = whole.map.dotLook(item.id);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->hub, b->hub);
        EXPECT_EQ(a->dimmed, b->dimmed);
        EXPECT_EQ(a->border, b->border);
        if (side == Side::compared) {
            EXPECT_DOUBLE_EQ(a->side, b->side);
        }
        EXPECT_DOUBLE_EQ(a->opacity, b->opacity);
    }
}

} // namespace

TEST(FolderMapDots, ABigListingIsMadeInSlicesIntoTheSameMapAsAllAtOnce)
{
    MapClock time;
    BigFolder big;
    OpenMap sliced;
    OpenMap whole;
    int placed = 0;
    QObject::connect(&sliced.map, &FolderMap::dotsPlaced, [&] { ++placed; });
    sliced.map.show(big.items, big.plan, {});
    // The window gets its turn back before the last dot is made.
    EXPECT_FALSE(sliced.map.allDotsPlaced());
    EXPECT_EQ(placed, 0);
    whole.map.show(big.items, big.plan, {});
    whole.map.placeAllDots();
    ASSERT_TRUE(TestSupport::waitFor([&] { return sliced.map.allDotsPlaced(); }));
    EXPECT_EQ(placed, 1);

    expectSameLooks(sliced, whole, big.items, Side::compared);
    // The plan's own answers, spot-checked: a ticked file, an unticked one, one in the switched-off folder, one in none.
    EXPECT_EQ(sliced.map.dotLook(big.items[1].id)->hub, big.plan.buckets[1].id);
    EXPECT_TRUE(sliced.map.dotLook(big.items[14].id)->dimmed);
    EXPECT_TRUE(sliced.map.dotLook(big.items[3].id)->dimmed);
    EXPECT_FALSE(sliced.map.dotLook(big.items[11].id)->hub);
    EXPECT_FALSE(sliced.map.dotLook(big.items[11].id)->dimmed);
}

TEST(FolderMapDots, ANewPlanReachesABigMapsDotsInSlicesAsAllAtOnce)
{
    MapClock time;
    BigFolder big;
    OpenMap sliced;
    OpenMap whole;
    for (OpenMap* open : {&sliced, &whole}) {
        open->map.show(big.items, big.plan, {});
        open->map.placeAllDots();
    }
    // The same folders with other switches and ticks: the hubs stay, every dot looks again.
    VizeVuzi next = big.plan;
    next.buckets[0].isEnabled = false;
    next.buckets[3].isEnabled = true;
    next.unticked.clear();
    for (size_t i = 0; i < big.items.size(); i += 5)
        next.unticked.insert(big.items[i].id);
    sliced.map.refresh(next, {});
    // The window gets its turn back before every dot has taken the plan.
    EXPECT_FALSE(sliced.map.allDotsPlaced());
    whole.map.refresh(next, {});
    whole.map.placeAllDots();
    ASSERT_TRUE(TestSupport::waitFor([&] { return sliced.map.allDotsPlaced(); }));

    expectSameLooks(sliced, whole, big.items, Side::notCompared);
    // The new plan's own answers: a file of the folder now off, one of the folder now on, one now unticked.
    EXPECT_TRUE(sliced.map.dotLook(big.items[4].id)->dimmed);
    EXPECT_FALSE(sliced.map.dotLook(big.items[4].id)->hub);
    EXPECT_EQ(sliced.map.dotLook(big.items[3].id)->hub, big.plan.buckets[3].id);
    EXPECT_FALSE(sliced.map.dotLook(big.items[3].id)->dimmed);
    EXPECT_TRUE(sliced.map.dotLook(big.items[10].id)->dimmed);
}

TEST(FolderMapDots, DotsMadeAcrossTwoListingsRestInTheOrderOfTheLaterOne)
{
    // Without motion every dot of a folder stands at once on its place in the
    // folder's fan, given by its turn among the folder's files.
    MapClock time(true);
    BigFolder big;
    std::vector<DariVado> reversed(big.items.rbegin(), big.items.rend());
    OpenMap sliced;
    OpenMap whole;
    // Half the dots are made for the first listing, the rest after the same files come in the other order.
    sliced.map.show(big.items, big.plan, {});
    ASSERT_TRUE(TestSupport::waitFor([&] { return sliced.map.dotLook(big.items[big.items.size() / 2].id).has_value(); }));
    ASSERT_FALSE(sliced.map.allDotsPlaced());
    sliced.map.show(reversed, big.plan, {});
    whole.map.show(reversed, big.plan, {});
    whole.map.placeAllDots();
    ASSERT_TRUE(TestSupport::waitFor([&] { return sliced.map.allDotsPlaced(); }));

    int fanned = 0;
    for (const DariVado& item : big.items) {
        const auto a = sliced.map.dotLook(item.id);
        const auto b = whole.map.dotLook(item.id);
        ASSERT_TRUE(a && b);
        if (!b->hub)
            continue; // a free dot starts at a random speed
        EXPECT_EQ(a->position, b->position) << qPrintable(item.name());
        fanned += b->opacity > 0 ? 1 : 0;
    }
    EXPECT_GT(fanned, 0);
}

TEST(FolderMapDots, APlanShownAgainOverTheSameFilesRestsEveryDotAsShownAtOnce)
{
    // A later plan splits a folder in two over the files the map already
    // shows: every dot rests where a map shown that plan at once has it.
    MapClock time(true);
    BigFolder big;
    VizeVuzi next = big.plan;
    std::vector<QUuid> split;
    std::vector<QUuid>& notes = next.buckets[1].itemIDs;
    for (size_t i = 0; i < notes.size(); ++i)
        if (i % 3 == 0)
            split.push_back(notes[i]);
    std::erase_if(notes, [&split](const QUuid& id) { return std::find(split.begin(), split.end(), id) != split.end(); });
    next.buckets.push_back(Bucket(QStringLiteral("Memos"), split, QStringLiteral("doc"), 0, QStringLiteral("Kind")));
    OpenMap again;
    OpenMap once;
    again.map.show(big.items, big.plan, {});
    again.map.placeAllDots();
    again.map.show(big.items, next, {});
    once.map.show(big.items, next, {});
    once.map.placeAllDots();
    ASSERT_TRUE(TestSupport::waitFor([&] { return again.map.allDotsPlaced(); }));

    int fanned = 0;
    for (const DariVado& item : big.items) {
        const auto a = again.map.dotLook(item.id);
        const auto b = once.map.dotLook(item.id);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->hub, b->hub);
        // A free dot starts at a random speed; a parked one is not drawn.
        if (!b->hub)
            continue;
        EXPECT_EQ(a->opacity, b->opacity) << qPrintable(item.name());
        if (b->opacity == 0)
            continue;
        EXPECT_EQ(a->position, b->position) << qPrintable(item.name());
        ++fanned;
    }
    EXPECT_GT(fanned, 0);
    EXPECT_EQ(again.map.dotLook(split.front())->hub, next.buckets.back().id);
}

TEST(FolderMapDots, ASortOrANewListingTakesOverTheDotsStillWaiting)
{
    MapClock time(true);
    BigFolder big;
    OpenMap view;
    FolderMap& map = view.map;

    // A sort pressed before the map is complete does not wait for it: every
    // planned file flies, none of them turns up as a dot afterwards, and the
    // files that stay still get theirs.
    map.show(big.items, big.plan, {});
    ASSERT_FALSE(map.allDotsPlaced());
    QSet<QUuid> flown;
    bool done = false;
    map.absorb(big.ids(), {}, {}, {}, [&](const QUuid& id, const QUuid&) { flown.insert(id); }, [&] { done = true; });
    EXPECT_TRUE(done);
    ASSERT_TRUE(TestSupport::waitFor([&] { return map.allDotsPlaced(); }));
    QCoreApplication::processEvents();
    int stayed = 0;
    for (const DariVado& item : big.items) {
        EXPECT_EQ(bool(map.dotLook(item.id)), !flown.contains(item.id));
        stayed += flown.contains(item.id) ? 0 : 1;
    }
    // Ticked files of the three folders that are on fly; the rest stay.
    int planned = 0;
    for (int k = 0; k < 3; ++k)
        for (const QUuid& id : big.plan.buckets[size_t(k)].itemIDs)
            planned += big.plan.unticked.contains(id) ? 0 : 1;
    EXPECT_EQ(int(flown.size()), planned);
    EXPECT_EQ(stayed, int(big.items.size()) - planned);

    // Another folder opened mid-build: only its files get dots.
    BigFolder other(3);
    map.show(big.items, big.plan, {});
    map.show(other.items, other.plan, {});
    ASSERT_TRUE(TestSupport::waitFor([&] { return map.allDotsPlaced(); }));
    QCoreApplication::processEvents();
    for (const DariVado& item : big.items)
        ASSERT_FALSE(map.dotLook(item.id));
    for (const DariVado& item : other.items)
        EXPECT_TRUE(map.dotLook(item.id));
}

TEST(FolderMapDots, AnUndoOfABigSortBringsEveryDotBackOutOfItsHub)
{
    MapClock time(true);
    BigFolder big;
    OpenMap view;
    FolderMap& map = view.map;
    map.show(big.items, big.plan, {});
    map.placeAllDots();
    std::vector<QUuid> flown;
    map.absorb(big.ids(), {}, {}, {}, [&](const QUuid& id, const QUuid&) { flown.push_back(id); }, [] {});
    ASSERT_FALSE(flown.empty());

    // Asked twice before the first has finished, as the window and the activity window may.
    map.release(flown);
    map.release(flown);
    EXPECT_FALSE(map.allDotsPlaced());
    ASSERT_TRUE(TestSupport::waitFor([&] { return map.allDotsPlaced(); }));
    for (const QUuid& id : flown) {
        const auto dot = map.dotLook(id);
        ASSERT_TRUE(dot);
        ASSERT_TRUE(dot->hub);
        // Motion is reduced: no frame runs, each dot is at once where it rests,
        // on its hub (beyond the fan) or in the fan beside it.
        const auto hub = map.hubLook(*dot->hub);
        EXPECT_LE(QLineF(dot->position, hub->position).length(), hub->radius + 2 * dot->side);
        EXPECT_FALSE(dot->dimmed);
    }

    // Sorted again while the dots are still coming back: the ones not yet out stay in their hubs.
    map.release(flown);
    map.absorb(big.ids(), {}, {}, {}, {}, [] {});
    ASSERT_TRUE(TestSupport::waitFor([&] { return map.allDotsPlaced(); }));
    QCoreApplication::processEvents();
    for (const QUuid& id : flown)
        ASSERT_FALSE(map.dotLook(id));
}

TEST(FolderMapDots, APaintMakesABoundedNumberOfPictureSpritesAndTheNextPaintsTheRest)
{
    // Red pictures, each dot its own; the plain look is white.
    QImage red(16, 16, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    DotGrid grid(red, true);
    const auto redDots = [&] { return grid.countShowing([](QRgb pixel) { return qRed(pixel) > 200 && qGreen(pixel) < 50; }); };
    bool waiting = grid.paint();
    EXPECT_TRUE(waiting);
    // The others keep their earlier (plain) look meanwhile.
    EXPECT_EQ(redDots(), FolderMapItems::DotItem::mostSpritesPerPaint);
    int paints = 1;
    while (waiting && paints < 10) {
        waiting = grid.paint();
        ++paints;
    }
    static_assert(FolderMapItems::DotItem::mostSpritesPerPaint == 160);
    EXPECT_EQ(paints, 3); // 160 + 160 + 80
    EXPECT_EQ(redDots(), DotGrid::count);
    // Outside the map's own paints (a grab) nothing is held back: every dot shows its new picture at once.
    QImage blue(16, 16, QImage::Format_ARGB32_Premultiplied);
    blue.fill(Qt::blue);
    for (auto& dot : grid.dots)
        dot->picture = blue;
    grid.grab();
    EXPECT_EQ(redDots(), 0);
}

// Files of one type show one icon card: their dots share its sprite, made
// once, and made again when the picture, the border or the size changes.
// A page of text, a sheet or a slide shrunk to a dot is specks: a small dot
// of such a file shows its kind's symbol instead, while a photo's dot keeps
// its picture; zoomed in far enough to read, the page shows again.
TEST(FolderMapDots, ASmallDotOfAPageShowsItsKindAndAPhotoItsPicture)
{
    QImage red(64, 64, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    DotGrid grid(red, false);
    for (int i = 0; i < DotGrid::count; ++i)
        grid.dots[size_t(i)]->kind = i % 2 ? DariVado::Kind::photo : DariVado::Kind::document;
    grid.grab();
    const auto isRed = [](QRgb pixel) { return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60; };
    EXPECT_EQ(grid.countShowing(isRed), DotGrid::count / 2) << "only the photos show their pictures";

    // One page dot drawn at 60 points: the page reads, and shows.
    FolderMapItems::DotItem big;
    big.fill = Qt::white;
    big.border = Qt::white;
    big.picture = red;
    big.kind = DariVado::Kind::document;
    big.resize(60);
    big.setPos(QPointF(40, 40));
    QImage canvas(80, 80, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    big.paint(&painter, 1.0);
    painter.end();
    EXPECT_TRUE(isRed(canvas.pixel(40, 40)));
}

// A card with nothing to show (too small for its symbol), or a file in no
// folder, is a plain round dot in its border's colour, never
// an empty square; a folder's file big enough shows its kind's symbol.
TEST(FolderMapDots, ACardWithNothingToShowIsAPlainDotInItsColour)
{
    const QColor violet(90, 80, 250);
    struct Case {
        double side;
        bool loose;
        bool symbol; // the middle is left unfilled around the kind's symbol
    };
    QImage red(16, 16, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    for (const Case& c : {Case {12, false, false}, Case {30, false, true}, Case {30, true, false}, Case {12, true, false}}) {
        FolderMapItems::DotItem dot;
        // A file in no folder is a plain dot even with a picture of its own.
        if (c.loose)
            dot.picture = red;
        dot.fill = Qt::black;
        dot.border = violet;
        dot.kind = DariVado::Kind::document;
        dot.loose = c.loose;
        dot.resize(c.side);
        dot.setPos(QPointF(20, 20));
        QImage canvas(40, 40, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::black);
        QPainter painter(&canvas);
        dot.paint(&painter, 1.0);
        painter.end();
        // A plain dot is round and filled in the border's colour; a card
        // with a symbol keeps its own fill round the symbol.
        const QRgb middle = canvas.pixel(20, 20);
        const QRgb corner = canvas.pixel(int(20 - c.side / 2 + 2), int(20 - c.side / 2 + 2));
        if (c.symbol) {
            EXPECT_LT(qBlue(canvas.pixel(int(20 - c.side / 2 + 4), int(20 - c.side / 2 + 4))), 60) << c.side;
        } else {
            EXPECT_GT(qBlue(middle), 120) << c.side << (c.loose ? " loose" : "");
            EXPECT_LT(qBlue(corner), 60) << c.side << (c.loose ? " loose" : "") << ": a round dot, not a square";
        }
    }
}

TEST(FolderMapDots, DotsShowingOnePictureShareOneSpriteRemadeWhenTheirLookChanges)
{
    QImage red(16, 16, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    DotGrid grid(red, false);
    constexpr int count = DotGrid::count;
    // What each dot shows in its middle and on its left edge.
    const auto middles = [&](QRgb colour) { return grid.countShowing([colour](QRgb pixel) { return pixel == colour; }); };
    const auto edges = [&](QRgb colour) { return grid.countShowing([colour](QRgb pixel) { return pixel == colour; }, true); };
    EXPECT_FALSE(grid.paint()); // one sprite, far inside one paint's budget
    EXPECT_EQ(middles(qRgb(255, 0, 0)), count);
    EXPECT_EQ(edges(qRgb(255, 255, 255)), count);

    for (int i = 0; i < count; i += 2)
        grid.dots[size_t(i)]->border = Qt::green;
    EXPECT_FALSE(grid.paint());
    EXPECT_EQ(edges(qRgb(0, 255, 0)), count / 2);
    EXPECT_EQ(edges(qRgb(255, 255, 255)), count / 2);

    for (auto& dot : grid.dots)
        dot->resize(16);
    EXPECT_FALSE(grid.paint());
    EXPECT_EQ(middles(qRgb(255, 0, 0)), count);
    EXPECT_EQ(edges(qRgb(0, 0, 0)), count); // the old edge is now outside every dot

    QImage blue(16, 16, QImage::Format_ARGB32_Premultiplied);
    blue.fill(Qt::blue);
    for (auto& dot : grid.dots)
        dot->picture = blue;
    EXPECT_FALSE(grid.paint());
    EXPECT_EQ(middles(qRgb(0, 0, 255)), count);
}

TEST(FolderMapDots, ChangesBetweenTwoFramesArePaintedOnce)
{
    MapClock time;
    BigFolder folder(300);
    OpenMap open;
    FolderMap& map = open.map;
    map.show(folder.items, folder.plan, {});
    map.placeAllDots();
    int paints = 0;
    PaintCounter counter(&paints);
    map.viewport()->installEventFilter(&counter);
    map.viewport()->repaint();
    QCoreApplication::processEvents();
    paints = 0;
    // Many changes, each in its own turn of the loop, as pictures and pulses arrive.
    const std::vector<QUuid> ids = folder.ids();
    for (int i = 0; i < 20; ++i) {
        map.setNodeScale(i % 2 ? 1.0 : 1.2);
        map.pulse(ids[size_t(i)]);
        map.spotlight(i % 2 ? std::optional<QUuid>(folder.plan.buckets[0].id) : std::nullopt);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(paints, 0);
    time.clock.advance(FolderMap::slowestPaintMs);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(paints, 1);
    // What changed meanwhile is in that one paint: it shows the last state.
    map.setNodeScale(1.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(paints, 1);
    time.clock.advance(FolderMap::slowestPaintMs);
    QCoreApplication::processEvents();
    EXPECT_EQ(paints, 2);
}

TEST(FolderMapDots, TheSpokenCaptionLeavesTheMapPaintedWhole)
{
    BigFolder folder(300);
    OpenMap open;
    FolderMap& map = open.map;
    map.show(folder.items, folder.plan, {});
    map.setEnergy(0.9); // busy: the caption's bars at full colour
    map.speak(QStringLiteral("Reading"));
    QCoreApplication::processEvents();
    // A clip of many pieces costs the map several whole paints, and never counts as one.
    struct Regions : QObject {
        QList<QRegion> painted;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                painted << static_cast<QPaintEvent*>(event)->region();
            return false;
        }
    } regions;
    map.viewport()->installEventFilter(&regions);
    map.viewport()->repaint();
    ASSERT_FALSE(regions.painted.isEmpty());
    EXPECT_EQ(regions.painted.last(), QRegion(map.viewport()->rect()));
}

TEST(FolderMapDots, TheScenesQueuedWorkLeavesTheWindowsPaintToItsOwnTurn)
{
    MapClock time;
    BigFolder folder(300);
    // In a window of its own, as in the program: the scene paints the window the map is in.
    QWidget window;
    window.resize(1000, 700);
    auto* inside = new FolderMap(&window);
    inside->setGeometry(window.rect());
    window.show();
    waitExposed(&window);
    FolderMap& map = *inside;
    map.show(folder.items, folder.plan, {});
    map.placeAllDots();
    QCoreApplication::processEvents();
    time.clock.advance(FolderMap::slowestPaintMs);
    int paints = 0;
    PaintCounter counter(&paints);
    map.viewport()->installEventFilter(&counter);
    // A change on the scene queues its work, and the map asks for a paint when that work runs.
    map.spotlight(folder.plan.buckets[0].id);
    QCoreApplication::sendPostedEvents(map.scene(), QEvent::MetaCall);
    EXPECT_EQ(paints, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(paints, 1);
}

// A crowded map's dots are laid into one picture front to back instead of
// each drawn over the last: the picture is the same. Dots of every kind of
// look (see-through fills and borders, dimmed, hovered and bigger) piled on
// one another, drawn once as one set and once as sets too small to be laid
// out so, one over the other in the same order. Small dots as on a big
// folder's map, and dots zoomed far in, whose rows run over many pixels.
TEST(FolderMapDots, ACrowdedSetOfDotsLooksAsEachDrawnOverTheLast)
{
    struct Sizes {
        int count;
        double side;
        double bigSide; // one dot in three
    };
    for (const Sizes sizes : {Sizes {3000, 12, 22.5}, Sizes {600, 40, 75}}) {
        SCOPED_TRACE(sizes.side);
        QRandomGenerator random(41);
        const QColor fills[] = {Qt::white, QColor(40, 60, 200), QColor(255, 0, 0, 128), QColor(0, 0, 0, 0)};
        const QColor borders[] = {QColor(255, 255, 255, 180), QColor(0, 200, 0), QColor(10, 10, 10, 40)};
        const double opacities[] = {1, 1, 0.35, 0.15, 0.7};
        const int count = sizes.count;
        constexpr int small = 200; // below the size a set is laid out from
        std::vector<std::unique_ptr<FolderMapItems::DotItem>> dots;
        QGraphicsScene whole, pieces;
        auto* one = new FolderMapItems::DotsItem(false);
        whole.addItem(one);
        std::vector<FolderMapItems::DotsItem*> sets;
        for (int i = 0; i < count; ++i) {
            auto& dot = dots.emplace_back(std::make_unique<FolderMapItems::DotItem>());
            dot->fill = fills[random.bounded(4)];
            dot->border = borders[random.bounded(3)];
            dot->resize(random.bounded(3) ? sizes.side : sizes.bigSide);
            dot->setScale(random.bounded(20) ? 1.0 : 1.5);
            dot->setOpacity(opacities[random.bounded(5)]);
            // Piled up on a ring, as free dots swirl, and some spread out.
            const double angle = random.bounded(2 * M_PI);
            const double r = i % 5 ? 120 + 8 * (i % 4) : random.bounded(200.0);
            dot->setPos(QPointF(220 + r * std::cos(angle), 220 + r * std::sin(angle)));
        }
        for (auto& dot : dots)
            one->add(dot.get());
        QImage laid(440, 440, QImage::Format_ARGB32_Premultiplied);
        laid.fill(QColor(30, 30, 30));
        {
            QPainter painter(&laid);
            whole.render(&painter, QRectF(0, 0, 440, 440), QRectF(0, 0, 440, 440));
        }
        for (auto& dot : dots) {
            one->remove(dot.get());
            if (sets.empty() || sets.back()->size() == small) {
                sets.push_back(new FolderMapItems::DotsItem(false));
                pieces.addItem(sets.back());
            }
            sets.back()->add(dot.get());
        }
        QImage drawn(440, 440, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(QColor(30, 30, 30));
        {
            QPainter painter(&drawn);
            pieces.render(&painter, QRectF(0, 0, 440, 440), QRectF(0, 0, 440, 440));
        }
        int largest = 0;
        int covered = 0;
        int beyondTwo = 0;
        for (int y = 0; y < 440; ++y)
            for (int x = 0; x < 440; ++x) {
                const QRgb a = laid.pixel(x, y), b = drawn.pixel(x, y);
                const int difference = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
                largest = std::max(largest, difference);
                beyondTwo += difference > 2;
                covered += b != qRgb(30, 30, 30);
            }
        EXPECT_GT(covered, 440 * 440 / 4);
        // Only rounding: a step or two in 255, a few more where many see-through dots pile up.
        EXPECT_LE(largest, 4);
        EXPECT_LT(beyondTwo, covered / 200);
    }
}

// A busy map's decor (its turning rings, its drifting dust) turns with the
// motion's frames while they run, so one paint shows both: the decor's own
// clock, started half a frame out of step with them, turns nothing between
// them. Without frames it turns on its own clock, as often.
TEST(FolderMapDots, TheDecorTurnsWithTheMotionsFrames)
{
    MapClock time;
    BigFolder folder(300);
    OpenMap open;
    FolderMap& map = open.map;
    map.show(folder.items, folder.plan, {});
    map.placeAllDots();
    time.clock.advance(16);
    map.setEnergy(0.9);
    ASSERT_TRUE(map.decorRunning());
    const QUuid loose = folder.items[11].id; // in no folder: it swirls on every frame
    ASSERT_TRUE(map.dotLook(loose));
    int turns = 0;
    double turn = map.ringTurn();
    QPointF at = map.dotLook(loose)->position;
    for (int ms = 0; ms < 1000; ++ms) {
        time.clock.advance(1);
        QCoreApplication::processEvents();
        const QPointF now = map.dotLook(loose)->position;
        if (map.ringTurn() != turn) {
            ++turns;
            EXPECT_NE(now, at) << "turned at " << ms << " ms without a frame";
        }
        turn = map.ringTurn();
        at = now;
    }
    EXPECT_TRUE(map.isAnimating());
    EXPECT_GE(turns, 15);
    EXPECT_LE(turns, 31);

    FolderMap empty;
    empty.resize(600, 400);
    empty.show();
    waitExposed(&empty);
    empty.setEnergy(0.9);
    ASSERT_TRUE(empty.decorRunning());
    ASSERT_FALSE(empty.isAnimating());
    turns = 0;
    turn = empty.ringTurn();
    for (int ms = 0; ms < 1000; ++ms) {
        time.clock.advance(1);
        QCoreApplication::processEvents();
        turns += empty.ringTurn() != turn ? 1 : 0;
        turn = empty.ringTurn();
    }
    EXPECT_GE(turns, 15);
    EXPECT_LE(turns, 31);
}
