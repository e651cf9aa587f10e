#include "MapFixture.h"

#include "views/FolderMap.h"
#include "views/PreviewCard.h"

#include <QApplication>
#include <QStyleHints>
#include <QWheelEvent>

namespace {

struct Pointed {
    Pointed()
    {
        for (const char* name : {"IMG_1.jpg", "IMG_2.jpg", "scan.pdf"})
            items.emplace_back(QStringLiteral("/home/u/Downloads/") + QLatin1String(name), DariVado::kindOf(QLatin1String(name)), 2'400'000,
                QDateTime(QDate(2024, 5, 2), QTime(9, 0), Qt::UTC), std::nullopt);
        items[0].editFindings().photoDate = QDateTime(QDate(2023, 7, 14), QTime(12, 0), Qt::UTC);
        plan.buckets.push_back(Bucket(QStringLiteral("Photos"), {items[0].id, items[1].id}, QStringLiteral("photo"), 0, QStringLiteral("Pictures")));
        Bucket off(QStringLiteral("Scans"), {items[2].id}, QStringLiteral("doc"), 0, QStringLiteral("Kind"));
        off.isEnabled = false;
        plan.buckets.push_back(off);
        plan.newNames.insert(items[0].id, QStringLiteral("Beach 2023"));
        map.resize(1000, 700);
        map.show();
        waitExposed(&map);
        map.show(items, plan, {});
        for (int i = 0; i < 300; ++i)
            map.frame();
        map.onHoverBucket = [this](const std::optional<QUuid>& id) {
            hovers.push_back(id);
            map.spotlight(id);
        };
        map.onToggleBucket = [this](const QUuid& id) { toggled << id; };
        map.onToggleItem = [this](const QUuid& id) { toggled << id; };
    }
    QPoint hubPoint(int i) const { return map.viewPoint(map.hubLook(plan.buckets[size_t(i)].id)->position).toPoint(); }
    QPoint dotPoint(int i) const { return map.viewPoint(map.dotLook(items[size_t(i)].id)->position).toPoint(); }
    QWidget* surface() { return map.viewport(); }
    // Whether a rectangle of the view covers any folder's name.
    bool coversAName(const QRect& view) const
    {
        for (const Bucket& bucket : plan.buckets) {
            const auto hub = map.hubLook(bucket.id);
            const QPointF at = map.viewPoint(hub->label);
            if (QRectF(at - QPointF(hub->labelSize.width(), hub->labelSize.height()) / 2, hub->labelSize).intersects(view))
                return true;
        }
        return false;
    }

    std::vector<DariVado> items;
    VizeVuzi plan;
    FolderMap map;
    std::vector<std::optional<QUuid>> hovers;
    QList<QUuid> toggled;
};

int doubleClick() { return QGuiApplication::styleHints()->mouseDoubleClickInterval(); }

// Pointer events as the window system sends them to the map's surface.
void send(QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(at), to->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}
void moveTo(QWidget* to, QPoint at) { send(to, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton); }
void press(QWidget* to, QPoint at) { send(to, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton); }
void release(QWidget* to, QPoint at) { send(to, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }
void click(QWidget* to, QPoint at)
{
    press(to, at);
    release(to, at);
}
void doubleClickAt(QWidget* to, QPoint at)
{
    click(to, at);
    send(to, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    release(to, at);
}

} // namespace

TEST(FolderMapPointer, HoverSendsTheFolderOnceAndShowsItsCard)
{
    MapClock time(true);
    Pointed p;
    moveTo(p.surface(), p.hubPoint(0));
    moveTo(p.surface(), p.hubPoint(0) + QPoint(2, 1));
    ASSERT_EQ(p.hovers.size(), 1u);
    EXPECT_EQ(p.hovers[0], p.plan.buckets[0].id);
    PreviewCard* card = p.map.preview();
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->title(), QStringLiteral("Photos"));
    EXPECT_EQ(card->destination(), QStringLiteral("2 files go here"));
    EXPECT_EQ(card->details(), QStringLiteral("Pictures · double-click to zoom in"));
    EXPECT_EQ(card->stripCount(), 2);
    EXPECT_FALSE(card->pictureShown());
    // Left of the pointer when it would pass the right edge; never above 8 points from the top.
    EXPECT_GE(card->y(), 8);
    // The card goes round the pointer where it hides no folder's name.
    EXPECT_FALSE(p.coversAName(card->geometry()));

    moveTo(p.surface(), QPoint(5, 690));
    ASSERT_EQ(p.hovers.size(), 2u);
    EXPECT_FALSE(p.hovers[1]);
    EXPECT_FALSE(card->isVisible());
    moveTo(p.surface(), QPoint(6, 690));
    EXPECT_EQ(p.hovers.size(), 2u);

    // A file's card: the new name, the old one struck through, where it goes and its facts.
    moveTo(p.surface(), p.dotPoint(0));
    EXPECT_EQ(p.map.hovered(), p.items[0].id);
    EXPECT_EQ(card->title(), QStringLiteral("✦ Beach 2023.jpg"));
    EXPECT_EQ(card->was(), QStringLiteral("IMG_1.jpg"));
    EXPECT_EQ(card->destination(), QStringLiteral("→ Photos"));
    EXPECT_FALSE(p.coversAName(card->geometry()));
    EXPECT_TRUE(card->details().contains(QStringLiteral("2023"))); // the photo's date, not the file's
    EXPECT_TRUE(card->details().endsWith(QStringLiteral("2.4 MB")));
    // A file whose folder is switched off stays where it is.
    moveTo(p.surface(), p.dotPoint(2));
    EXPECT_EQ(card->title(), QStringLiteral("scan.pdf"));
    EXPECT_FALSE(card->was());
    EXPECT_EQ(card->destination(), QStringLiteral("Stays where it is"));
    EXPECT_TRUE(card->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// The map keeps its own copy of the listing: a file's card tells what the
// listing shown last says, whether it holds the same files or as many others.
TEST(FolderMapPointer, AFilesCardFollowsTheListingShownLast)
{
    MapClock time(true);
    Pointed p;
    PreviewCard* card = p.map.preview();
    p.items[2].url = QStringLiteral("/home/u/Downloads/scan final.pdf");
    p.map.show(p.items, p.plan, {});
    moveTo(p.surface(), p.dotPoint(2));
    EXPECT_EQ(card->title(), QStringLiteral("scan final.pdf"));

    std::vector<DariVado> others;
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"})
        others.emplace_back(QStringLiteral("/home/u/Other/") + QLatin1String(name), DariVado::Kind::pdf, 10, std::nullopt, std::nullopt);
    p.items = others;
    p.map.show(p.items, VizeVuzi(), {});
    for (int i = 0; i < 300; ++i)
        p.map.frame();
    for (int i = 0; i < 3; ++i) {
        moveTo(p.surface(), QPoint(5, 690));
        moveTo(p.surface(), p.dotPoint(i));
        ASSERT_EQ(p.map.hovered(), p.items[size_t(i)].id);
        EXPECT_EQ(card->title(), p.items[size_t(i)].name());
    }

    // Given the run's own look-up, the map asks it on hover, so the card tells the record as it is now.
    CentreState state;
    state.items = &p.items;
    state.fileOf = [&p](const QUuid& id) -> const DariVado* {
        for (const DariVado& item : p.items)
            if (item.id == id)
                return &item;
        return nullptr;
    };
    p.map.show(state);
    p.items[1].url = QStringLiteral("/home/u/Other/renamed since.pdf");
    moveTo(p.surface(), QPoint(5, 690));
    moveTo(p.surface(), p.dotPoint(1));
    ASSERT_EQ(p.map.hovered(), p.items[1].id);
    EXPECT_EQ(card->title(), QStringLiteral("renamed since.pdf"));
}

TEST(FolderMapPointer, AClickTogglesAfterTheDoubleClickTimeAndADoubleClickOnlyZooms)
{
    MapClock time(true);
    Pointed p;
    click(p.surface(), p.hubPoint(0));
    EXPECT_TRUE(p.toggled.isEmpty());
    time.clock.advance(doubleClick() + 1);
    EXPECT_EQ(p.toggled, QList<QUuid> {p.plan.buckets[0].id});

    // The second click of a double-click cancels the first one's toggle and flies in.
    p.toggled.clear();
    doubleClickAt(p.surface(), p.hubPoint(0));
    time.clock.advance(doubleClick() + 1);
    EXPECT_TRUE(p.toggled.isEmpty());
    EXPECT_DOUBLE_EQ(p.map.zoom(), 3); // a hub of radius 20: 140 / 20 held to 3
    // Double-click on empty space fits back.
    doubleClickAt(p.surface(), QPoint(3, 3));
    EXPECT_DOUBLE_EQ(p.map.zoom(), 1);
    EXPECT_EQ(p.map.pan(), QPointF());
}

TEST(FolderMapPointer, PressesThatTravelFourPointsPanInsteadOfToggling)
{
    MapClock time(true);
    Pointed p;
    struct Case {
        int travel;
        bool toggles;
    } cases[] = {{3, true}, {5, false}};
    for (const Case& c : cases) {
        p.toggled.clear();
        const QPointF panBefore = p.map.pan();
        const QPoint at = p.dotPoint(1);
        press(p.surface(), at);
        QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(c.travel, 0)), p.surface()->mapToGlobal(QPointF(at + QPoint(c.travel, 0))),
            Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(p.surface(), &move);
        release(p.surface(), at + QPoint(c.travel, 0));
        time.clock.advance(doubleClick() + 1);
        EXPECT_EQ(!p.toggled.isEmpty(), c.toggles) << c.travel;
        EXPECT_EQ(p.map.pan() != panBefore, !c.toggles) << c.travel;
        time.clock.advance(1000);
    }
}

TEST(FolderMapPointer, WheelAndButtonsZoomWithinTheLimits)
{
    MapClock time(true);
    Pointed p;
    const QPointF at(400, 300);
    const auto wheel = [&](QPoint pixel, QPoint angle, Qt::KeyboardModifiers mods) {
        QWheelEvent event(at, p.surface()->mapToGlobal(at), pixel, angle, Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(p.surface(), &event);
    };
    wheel({}, {0, 120}, Qt::NoModifier);
    EXPECT_NEAR(p.map.zoom(), 1.08, 1e-12);
    // The world point under the pointer stays under it (the camera started at pan 0, zoom 1).
    EXPECT_NEAR(p.map.worldAt(at).x(), at.x(), 1e-9);
    EXPECT_NEAR(p.map.worldAt(at).y(), at.y(), 1e-9);
    p.map.fit();
    wheel({0, 1}, {0, 1}, Qt::ControlModifier);
    EXPECT_NEAR(p.map.zoom(), 1.01, 1e-12);
    p.map.fit();
    wheel({5, 7}, {5, 7}, Qt::NoModifier); // a trackpad without Ctrl pans
    EXPECT_DOUBLE_EQ(p.map.zoom(), 1);
    EXPECT_EQ(p.map.pan(), QPointF(5, 7));

    p.map.fit();
    p.map.zoomIn();
    p.map.zoomIn();
    p.map.zoomIn();
    EXPECT_NEAR(p.map.zoom(), 2.460375, 1e-12);
    for (int i = 0; i < 10; ++i)
        p.map.zoomIn();
    const QPointF pan = p.map.pan();
    p.map.zoomIn();
    EXPECT_DOUBLE_EQ(p.map.zoom(), 4);
    EXPECT_EQ(p.map.pan(), pan);
    for (int i = 0; i < 20; ++i)
        p.map.zoomOut();
    EXPECT_DOUBLE_EQ(p.map.zoom(), 0.4);
}

TEST(FolderMapPointer, CameraFlightsTakeTwelveTicksAndContinueFromMidFlight)
{
    MapClock time;
    Pointed p;
    const QPointF hub = p.map.hubLook(p.plan.buckets[0].id)->position;
    p.map.flyTo(3, hub);
    time.clock.advance(6 * 33 + 5);
    const double midway = p.map.zoom();
    EXPECT_GT(midway, 1);
    EXPECT_LT(midway, 3);
    p.map.flyTo(1, p.map.freeCentre()); // from where the camera is, no jump back
    time.clock.advance(20);
    EXPECT_NEAR(p.map.zoom(), midway, 1e-9);
    time.clock.advance(12 * 33 + 10);
    EXPECT_DOUBLE_EQ(p.map.zoom(), 1);
    EXPECT_NEAR(p.map.pan().x(), 0, 1e-9);
    EXPECT_NEAR(p.map.pan().y(), 0, 1e-9);
}

// The close-up shows one file's card; the whole map takes it away, as it would
// point at where the file stood in the close-up.
TEST(FolderMapPointer, FittingTheMapTakesTheCloseUpsCardAway)
{
    MapClock time(true);
    Pointed p;
    p.map.showcase();
    time.clock.advance(800);
    ASSERT_TRUE(p.map.preview()->isVisible());
    p.map.fit();
    EXPECT_FALSE(p.map.preview()->isVisible());
}
