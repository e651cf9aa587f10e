/*
 * Checks how the screen space taken by other running apps is read from shared settings and how
 * window frames are fitted into the rest. The calculations come first: strip entries become a left
 * and a right width, those are cut from the visible area, and frames are moved, shrunk or centred
 * within it. The last test follows the whole path with a real window, from a changed setting
 * through a posted notification to the new geometry. It needs a session bus and swaps the clock,
 * shared defaults and button check, which are process-wide, until its end.
 */
#include "common/TestSupport.h"
#include "core/Clock.h"
#include "core/Defaults.h"
#include "design/VKRoom.h"
#include "platform/DistributedNotifications.h"

#include <QApplication>
#include <QDBusConnection>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using json = nlohmann::json;

// The list is captured by copy, because the returned function outlives the parameter.
VKRoom::IsRunning runningOnly(QStringList ids)
{
    return [ids](const QString& id) { return ids.contains(id); };
}

const json bar {{"pember.on", true}, {"pember.width", 56}};

// Works on a copy, so the shared base values stay unchanged between cases. Keys present in both
// take the later value, which is how a case can replace "pember.on".
json with(json values, const json& more)
{
    values.update(more);
    return values;
}

} // namespace

TEST(ScreenRoom, StripsTakenOnOneScreen)
{
    // The asking app, tresk, is listed as running too. Its own strip is thus left out because of
    // its id and not because it seems to be stopped.
    const auto all = runningOnly({"pember", "glimra", "mestra", "tresk"});
    struct Case {
        const char* what;
        json values;
        bool mainDisplay;
        std::optional<QString> screen;
        VKRoom::Taken taken;
        VKRoom::IsRunning running;
    };
    // An open column adds to the bar: 56 + 420 = 476 on the right. The flag may be text, a number
    // or absent and still count as open; only false closes it in these cases.
    const json column {{"width", 420}, {"open", "true"}};
    // Expected widths are left, then right. Strips on one edge add up (200 + 150 = 350), and a
    // width must stay below 2000. An entry naming a screen counts only there, unless the current
    // screen is unknown. The bar and space.pember apply to the main display alone, and
    // space.pember is ignored once the bar has counted.
    const std::vector<Case> cases {
        {"bar with an open column", with(bar, {{"pember.column", column}}), true, "1", {0, 476}, all},
        {"column closed", with(bar, {{"pember.column", {{"width", 420}, {"open", false}}}}), true, "1", {0, 56}, all},
        {"column without open", with(bar, {{"pember.column", {{"width", 420}}}}), true, "1", {0, 476}, all},
        {"column as JSON text", with(bar, {{"pember.column", R"({"width":420,"open":1})"}}), true, "1", {0, 476}, all},
        {"second display", with(bar, {{"pember.column", column}}), false, "2", {0, 0}, all},
        {"bar not running", with(bar, {{"space.pember", {{"width", 80}, {"edge", "right"}}}}), true, "1", {0, 0}, runningOnly({"glimra"})},
        {"own strips never count", {{"space.tresk", {{"width", 300}, {"edge", "left"}}}}, true, "1", {0, 0}, all},
        {"space.pember without its strip", {{"space.pember", {{"width", 80}, {"edge", "right"}}}}, true, "1", {0, 80}, all},
        {"space.pember on a second display", {{"space.pember", {{"width", 80}, {"edge", "right"}}}}, false, "2", {0, 0}, all},
        {"space.pember once the bar counted", with(bar, {{"space.pember", {{"width", 80}, {"edge", "right"}}}}), true, "1", {0, 56}, all},
        {"width 2000", {{"space.glimra", {{"width", 2000}, {"edge", "left"}}}}, true, "1", {0, 0}, all},
        {"width 1999.5", {{"space.glimra", {{"width", 1999.5}, {"edge", "left"}}}}, true, "1", {1999.5, 0}, all},
        {"width as text", {{"space.glimra", {{"width", "320"}, {"edge", "left"}}}}, true, "1", {320, 0}, all},
        {"JSON text entry", {{"space.glimra", R"({"width":320,"edge":"left"})"}}, false, "7", {320, 0}, all},
        {"on screen 2, here", {{"space.glimra", {{"width", 320}, {"edge", "left"}, {"screen", 2}}}}, false, "2", {320, 0}, all},
        {"on screen 2, elsewhere", {{"space.glimra", {{"width", 320}, {"edge", "left"}, {"screen", 2}}}}, false, "3", {0, 0}, all},
        {"no screen id known", {{"space.glimra", {{"width", 320}, {"edge", "left"}, {"screen", 2}}}}, false, std::nullopt, {320, 0}, all},
        {"two left strips", {{"space.glimra", {{"width", 200}, {"edge", "left"}}}, {"space.mestra", {{"width", 150}, {"edge", "left"}}}}, true,
            "1", {350, 0}, all},
        {"not running", {{"space.varda", {{"width", 200}, {"edge", "left"}}}}, true, "1", {0, 0}, all},
        {"bar switched on as text", with(bar, {{"pember.on", "true"}}), true, "1", {0, 0}, all},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VKRoom::taken(c.values, QStringLiteral("tresk"), c.screen, c.mainDisplay, c.running), c.taken) << c.what;

    // Entries of every wrong type are skipped one by one.
    const json wrong {{"space.glimra", 42}, {"space.mestra", "[1,2]"}, {"space.varda", "{broken"},
        {"space.orla", {{"width", true}, {"edge", "left"}}}, {"space.kesto", {{"width", 100}, {"edge", "top"}}},
        {"space.ruma", {{"width", -5}, {"edge", "left"}}}, {"space.senna", {{"width", "320px"}, {"edge", "left"}}},
        {"space.tova", {{"width", 100}, {"edge", "right"}}}};
    // Each id is reported as running, so the entries are rejected for their content alone: a bool
    // or "320px" is no width, and "top" is no edge. Only space.tova remains, with 100 on the
    // right.
    EXPECT_EQ(VKRoom::taken(wrong, QStringLiteral("tresk"), "1", true, [](const QString&) { return true; }), (VKRoom::Taken {0, 100}));
}

TEST(ScreenRoom, FreeFitClampAndStart)
{
    const QRectF visible(0, 30, 600, 500);
    // Strips of 400 and 100 would leave just 100 of the 600. The free area keeps a width of 300
    // instead and is shifted to stay within the visible area.
    EXPECT_EQ(VKRoom::free(visible, {400, 100}), QRectF(300, 30, 300, 500));
    EXPECT_EQ(VKRoom::free(visible, {100, 100}), QRectF(100, 30, 400, 500));
    EXPECT_EQ(VKRoom::free(visible, {0, 1000}), QRectF(0, 30, 300, 500));

    const QRectF area(100, 0, 1000, 800);
    struct Fit {
        const char* what;
        QRectF frame;
        QSizeF minSize;
        QRectF fitted;
    };
    // An overhang of half a point is tolerated, but a whole point is corrected. A frame past the
    // far edges moves back by its own size: 1100 - 400 = 700 and 800 - 300 = 500. A minimum larger
    // than the area wins over fitting, so that frame starts at the left edge and runs past the
    // right one.
    const std::vector<Fit> fits {
        {"inside", {200, 100, 400, 300}, {}, {200, 100, 400, 300}},
        {"out by half a point", {99.5, 0, 400, 300}, {}, {99.5, 0, 400, 300}},
        {"out by more", {99, 0, 400, 300}, {}, {100, 0, 400, 300}},
        {"past the right edge", {900, 600, 400, 300}, {}, {700, 500, 400, 300}},
        {"too wide, minimum larger", {0, 0, 1200, 300}, {1100, 0}, {100, 0, 1100, 300}},
        {"too wide", {0, 0, 1200, 300}, {}, {100, 0, 1000, 300}},
    };
    for (const Fit& f : fits)
        EXPECT_EQ(VKRoom::fit(f.frame, area, f.minSize), f.fitted) << f.what;

    EXPECT_EQ(VKRoom::startFrame(QRectF(0, 0, 400, 300), {500, 400}, area), QRectF(100, 0, 400, 300));
    // Centring 501 by 401 gives 349.5 and 199.5. The frame is then widened outward to whole
    // points, from 349 to 851 and from 199 to 601, hence 502 by 402.
    EXPECT_EQ(VKRoom::startFrame(std::nullopt, {501, 401}, area), QRectF(349, 199, 502, 402));
    // A saved frame that lies wholly outside the area is dropped, size included, and the default
    // size is centred.
    EXPECT_EQ(VKRoom::startFrame(QRectF(5000, 0, 400, 300), {500, 400}, area), QRectF(350, 200, 500, 400));

    EXPECT_TRUE(VKRoom::closeEnough({0, 0, 10, 10}, {0.9, -0.9, 10.5, 9.1}));
    // The limit is strict: differences of 0.9 pass, a difference of exactly 1 does not.
    EXPECT_FALSE(VKRoom::closeEnough({0, 0, 10, 10}, {1, 0, 10, 10}));
}

TEST(ScreenRoom, ClampKeepsAMarginInsideTheScreen)
{
    Defaults shared;
    Defaults::replaceShared(&shared);
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRectF room = screen->availableGeometry();
    const QRectF clamped = VKRoom::clamp(QRectF(room.right() + 50, room.top() - 50, 200, 100), screen);
    // The 208 is the frame's width of 200 plus the margin of 8.
    EXPECT_EQ(clamped, QRectF(room.right() - 208, room.top() + 8, 200, 100));
    Defaults::replaceShared(nullptr);
}

// A real window on the offscreen screen, squeezed by the strip of a running
// test app (owning its bus name) and grown back when the strip goes.
TEST(ScreenRoom, KeptWindowRefitsAndGrowsBack)
{
    FakeClock clock;
    Clock::replace(&clock);
    Defaults shared;
    Defaults::replaceShared(&shared);
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    // Owning this bus name is what makes glimra count as running; varda gets none, so its strip
    // must have no effect.
    ASSERT_TRUE(bus.registerService(QStringLiteral("com.varnok.Glimra")));
    const QRectF screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect wished(int(screen.left()) + 100, int(screen.top()) + 100, 600, 400);

    QWidget window;
    window.setGeometry(wished);
    window.show();
    window.activateWindow();
    // Its activation refits it too: let that pass before the strips change.
    ASSERT_TRUE(TestSupport::waitFor([&] { return window.isVisible() && window.isActiveWindow(); }));
    QApplication::processEvents();
    // The geometry at this moment is the one the window should grow back to, so it has to be
    // settled first.
    VKRoom::keep(&window, VKRoom::ownID);
    EXPECT_EQ(window.geometry(), wished);

    shared.set(QStringLiteral("space.glimra"), json {{"width", 300}, {"edge", "left"}});
    shared.set(QStringLiteral("space.varda"), json {{"width", 200}, {"edge", "right"}}); // not running
    DistributedNotifications::post(VKRoom::changed);
    // On a screen 800 wide, the strip of 300 leaves 500, so the window loses width as well as
    // moving.
    const QRect squeezed(int(screen.left()) + 300, wished.y(), std::min(600, int(screen.width()) - 300), 400);
    EXPECT_TRUE(TestSupport::waitFor([&] { return window.geometry() == squeezed; }, 10000)) << window.geometry().x();

    shared.remove(QStringLiteral("space.glimra"));
    DistributedNotifications::post(VKRoom::changed);
    // Both position and width must return, so the squeezed frame may not replace the remembered
    // one.
    EXPECT_TRUE(TestSupport::waitFor([&] { return window.geometry() == wished; }, 10000)) << window.geometry().x();

    // Dragged into the strip: nothing happens while the button is held.
    shared.set(QStringLiteral("space.glimra"), json {{"width", 300}, {"edge", "left"}});
    bool held = true;
    // The hook refers to a local variable and must be replaced before the test ends.
    VKRoom::buttonHeld = [&] { return held; };
    window.setGeometry(int(screen.left()) + 10, wished.y(), 600, 400);
    (void)TestSupport::waitFor([] { return false; }, 100);
    // Far more time passes than the 200 that suffices after release, so the window stays put
    // because of the held button and not because a delay is still running.
    clock.advance(1000);
    QApplication::processEvents();
    EXPECT_EQ(window.geometry().x(), int(screen.left()) + 10);
    held = false;
    clock.advance(200);
    EXPECT_TRUE(TestSupport::waitFor([&] { return window.geometry().x() == int(screen.left()) + 300; }, 10000)) << window.geometry().x();

    // Restores the check that reads the real left button.
    VKRoom::buttonHeld = [] { return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton); };
    window.close();
    // Giving up the name stops glimra from counting as running in later tests.
    bus.unregisterService(QStringLiteral("com.varnok.Glimra"));
    Defaults::replaceShared(nullptr);
    Clock::replace(nullptr);
}
