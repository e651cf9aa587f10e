// The loader, the score ring and the small state views, checked on the frames
// and pixels a person would see.
#include "DesignTestSupport.h"
#include "design/VKBadge.h"
#include "design/VKKeyCap.h"
#include "design/VKOrbLoader.h"
#include "design/VKScoreRing.h"
#include "design/VKStatusLine.h"
#include "design/VKLabel.h"
#include "design/VKTintedView.h"
#include "design/VarnokOrb.h"
#include "core/L.h"

#include <QCoreApplication>
#include <QLabel>
#include <QWindow>
#include <cmath>
#include <set>
#include <gtest/gtest.h>

using namespace DesignTest;

namespace {
// Loader frames give their angles in radians, so a full turn is 2 * pi and the top of a ring is
// -pi / 2.
constexpr double pi = 3.14159265358979323846;

} // namespace

// Sizes 60 and 61 lie on either side of the step between the size classes: 60 still gets 12 dots,
// 61 already gets 46. The loaders of 61 and 120 differ in mode as well as size, so equal points
// between them show that neither changes the layout within the large class.
TEST(OrbLoader, BuildsTheSameDotsAndLinksForEverySizeClass)
{
    MotionScope motion;
    VKOrbLoader small(60, VKOrbLoader::Mode::assemble), large(61, VKOrbLoader::Mode::assemble),
        other(120, VKOrbLoader::Mode::spin);
    EXPECT_EQ(small.points().size(), 12u);
    EXPECT_EQ(large.points().size(), 46u);
    // An ASSERT, because the loop below reads other's points with indexes taken from large; a
    // shorter vector would be read past its end.
    ASSERT_EQ(other.points().size(), 46u);
    for (size_t i = 0; i < large.points().size(); ++i)
        EXPECT_EQ(large.points()[i].x, other.points()[i].x);
    ASSERT_EQ(large.links().size(), other.links().size());
    // With first below second, no dot links to itself and a pair such as (3, 7) cannot turn up
    // again as (7, 3). The phase is a fraction that may be 0 but never reaches 1.
    for (const auto& link : large.links()) {
        EXPECT_LT(link.first, link.second) << "each pair once";
        EXPECT_GE(link.phase, 0);
        EXPECT_LT(link.phase, 1);
    }
    // The dots lie on a sphere of radius 0.82 around the origin, and the tolerance of 1e-9 leaves
    // room for rounding only. The range of fx is half open: -1.6 may occur, 1.6 may not.
    for (const auto& p : small.points()) {
        EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 0.82, 1e-9);
        EXPECT_GE(p.fx, -1.6);
        EXPECT_LT(p.fx, 1.6);
        EXPECT_LT(p.d, 0.5);
    }
}

TEST(OrbLoader, ProgressShowsDotsInOrderAndAHalfRingFromTheTop)
{
    MotionScope motion;
    // With 12 dots the limit can be checked by hand: at progress 0.5 a dot shows while index / 12
    // stays below 0.575. Dot 7 gives 0.583 and stays out.
    VKOrbLoader small(24, VKOrbLoader::Mode::progress);
    small.setProgress(0.5);
    const auto f = small.frameAt(3);
    // An ASSERT, since back() on an empty list two lines down would be undefined.
    ASSERT_EQ(f.dots.size(), 7u) << "6/12 = 0.5 < 0.575 shows dots 0 to 6";
    EXPECT_EQ(f.dots.back().index, 6);
    // Half of a full turn is pi. The ring starts at -pi / 2, so its head ends at -pi / 2 + pi = pi
    // / 2, straight down.
    EXPECT_NEAR(f.sweep, pi, 1e-9);
    EXPECT_NEAR(f.head, pi / 2, 1e-9);
    EXPECT_NEAR(f.segments.front().from, -pi / 2, 1e-9) << "starts at the top";
    EXPECT_EQ(f.segments.size(), 8u) << "16 per turn, never fewer than 8";
    EXPECT_FALSE(f.backdrop);
    EXPECT_FALSE(f.headGlint);

    VKOrbLoader large(96, VKOrbLoader::Mode::progress);
    large.setProgress(0.5);
    // The same limit with 46 dots: 0.575 * 46 = 26.45, so dots 0 to 26 show, which makes 27.
    EXPECT_EQ(large.frameAt(3).dots.size(), 27u);
    // Progress is clamped when it is set: 1.7 reads back as exactly 1.0, and the frame then holds
    // all 46 dots and the 36 segments of a whole turn.
    large.setProgress(1.7);
    EXPECT_EQ(large.progress(), 1.0);
    const auto full = large.frameAt(3);
    EXPECT_EQ(full.dots.size(), 46u);
    EXPECT_EQ(full.segments.size(), 36u);
    // Zero must leave the ring empty too. A minimum number of segments applied here would draw a
    // stub of an arc before anything has happened.
    large.setProgress(0);
    const auto none = large.frameAt(3);
    EXPECT_TRUE(none.dots.empty());
    EXPECT_TRUE(none.segments.empty());
}

TEST(OrbLoader, RingSegmentsFadeInFromTealToTheAccent)
{
    MotionScope motion;
    // Fixes the light look for this test, because the accent expected below is the light variant,
    // resolved(false).
    LookScope light(VK::Look::light);
    VKOrbLoader loader(96, VKOrbLoader::Mode::spin);
    const auto f = loader.frameAt(2);
    // 0.9 * 36 = 32.4, cut to 32 whole segments. The ASSERT also guards the front() and back()
    // calls below.
    ASSERT_EQ(f.segments.size(), 32u) << "a 90 % ring of 36 per turn";
    EXPECT_NEAR(f.sweep, 0.9 * 2 * pi, 1e-9);
    EXPECT_NEAR(f.head, 3.2, 1e-9);
    // The tail is fully transparent yet still carries the teal, about (42, 157, 174) in bytes. Its
    // colour matters because the following segments blend from it towards the opaque accent at the
    // head.
    EXPECT_EQ(f.segments.front().color.alphaF(), 0.0f);
    EXPECT_TRUE(near(f.segments.front().color.toRgb(), QColor::fromRgbF(0.165f, 0.616f, 0.682f, 0), 1));
    const QColor last = f.segments.back().color;
    EXPECT_EQ(last.alphaF(), 1.0f);
    EXPECT_EQ(last.rgb(), VK::accent().resolved(false).toRgb().rgb());
    EXPECT_TRUE(f.headGlint);
    EXPECT_TRUE(f.backdrop);
}

TEST(OrbLoader, AssemblesOverTimeAndReducedMotionDrawsTheFinishedOrbAtOnce)
{
    MotionScope motion;
    VKOrbLoader loader(96, VKOrbLoader::Mode::assemble);
    // frameAt takes the time as an argument, so the stages of the assembly can be checked without
    // a window, a timer or the clock. At 0.1 the gathering has not begun; by 2.2 both gather and
    // ring have reached 1.
    const auto early = loader.frameAt(0.1);
    EXPECT_EQ(early.gather, 0);
    EXPECT_TRUE(early.segments.empty());
    EXPECT_TRUE(early.lines.empty());
    const auto done = loader.frameAt(2.2);
    EXPECT_EQ(done.gather, 1);
    EXPECT_EQ(done.ring, 1);
    EXPECT_EQ(done.dots.size(), 46u);

    QWidget window;
    window.resize(120, 120);
    // The window owns this loader as its Qt parent, so nothing here deletes it. Reduced motion is
    // switched on after the loader is made but before it is shown, so the setting has to be read
    // later than the constructor.
    auto* still = new VKOrbLoader(96, VKOrbLoader::Mode::assemble, &window);
    motion.defaults.set(QStringLiteral("reduceMotion"), true);
    window.show();
    ASSERT_TRUE(exposed(&window));
    still->run();
    EXPECT_FALSE(still->isRunning());
    // Under reduced motion the time is a fixed 10, well past the 2.2 at which the assembly is
    // complete. The ordinary frameAt therefore yields the finished orb with its 90 % ring, and no
    // timer has to run.
    EXPECT_EQ(still->time(), 10);
    const auto f = still->frameAt(still->time());
    EXPECT_EQ(f.dots.size(), 46u);
    EXPECT_NEAR(f.sweep, 0.9 * 2 * pi, 1e-9);
}

// The glowing disc is drawn once and kept; one loader living through new
// progress and a new size must paint what a new loader paints.
TEST(OrbLoader, AKeptBackdropFollowsProgressAndSize)
{
    MotionScope motion(true);
    auto picture = [](VKOrbLoader& loader) {
        QImage image(loader.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        // Passing DrawChildren alone leaves out the widget's own background, so the black fill
        // stays behind whatever the loader paints. The image takes the loader's current size,
        // which makes a change of size visible in the comparison.
        loader.render(&image, {}, {}, QWidget::DrawChildren);
        return image;
    };
    // The reference is a loader that has never held another progress or size, so it has no earlier
    // disc it could reuse.
    auto fresh = [&](qreal size, double progress) {
        VKOrbLoader loader(size, VKOrbLoader::Mode::progress);
        loader.setProgress(progress);
        return picture(loader);
    };
    VKOrbLoader live(96, VKOrbLoader::Mode::progress);
    live.setProgress(0.2);
    EXPECT_EQ(picture(live), fresh(96, 0.2));
    live.setProgress(0.7);
    EXPECT_EQ(picture(live), fresh(96, 0.7));
    // Shows that 0.2 and 0.7 really look different; without that, the equalities above would hold
    // even for a disc that was never redrawn.
    EXPECT_NE(picture(live), fresh(96, 0.2));
    // Only the size changes here and the progress stays at 0.7, so the kept disc has to be renewed
    // for a new size alone.
    live.setFixedSize(72, 72);
    EXPECT_EQ(picture(live), fresh(72, 0.7));
}

TEST(OrbLoader, RunsOnlyWhileItsWindowIsShownAndNotPaused)
{
    MotionScope motion;
    QWidget window;
    window.resize(200, 200);
    auto* loader = new VKOrbLoader(39, VKOrbLoader::Mode::spin, &window);
    EXPECT_FALSE(loader->isRunning()) << "made, not started";
    window.show();
    ASSERT_TRUE(exposed(&window));
    // Nobody called run(): being shown in an exposed window is enough to start the loader.
    EXPECT_TRUE(loader->isRunning());
    // The frame rate depends on the size: 39 runs at 15 frames a second, while 40, at the end of
    // this test, runs at 30.
    EXPECT_EQ(loader->fps(), 15);
    loader->tick();
    EXPECT_EQ(loader->frames(), 1);

    // A window that cannot be seen stops the frames at the next tick.
    window.hide();
    QCoreApplication::processEvents();
    loader->tick();
    // The tick that finds the window hidden stops the loader without counting as a frame, so
    // frames() stays at 1.
    EXPECT_FALSE(loader->isRunning());
    EXPECT_EQ(loader->frames(), 1);

    window.show();
    ASSERT_TRUE(exposed(&window));
    QCoreApplication::processEvents();
    EXPECT_TRUE(loader->isRunning());
    // Hiding the loader itself stops it at once, with no tick in between, and showing it starts it
    // again.
    loader->hide();
    EXPECT_FALSE(loader->isRunning());
    loader->show();
    EXPECT_TRUE(loader->isRunning());

    // Paused for a minute, it continues from the frozen frame.
    motion.clock.advance(500);
    const double before = loader->time();
    loader->pause();
    EXPECT_FALSE(loader->isRunning());
    motion.clock.advance(60000);
    // The clock has moved on by a minute, but the paused time must not. Resuming has to leave the
    // pause out of the count, or the animation would jump ahead by 60 seconds.
    EXPECT_EQ(loader->time(), before);
    loader->resume();
    EXPECT_TRUE(loader->isRunning());
    EXPECT_NEAR(loader->time(), before, 1e-9);

    auto* wide = new VKOrbLoader(40, VKOrbLoader::Mode::spin, &window);
    EXPECT_EQ(wide->fps(), 30);
}

TEST(OrbLoader, SettingTheModeRestartsTheClock)
{
    MotionScope motion;
    VKOrbLoader loader(96, VKOrbLoader::Mode::assemble);
    // The test clock counts in milliseconds and time() in seconds, so 5000 reads as 5. The loader
    // was never shown or run, so its time comes from the clock and not from counted frames.
    motion.clock.advance(5000);
    EXPECT_NEAR(loader.time(), 5, 1e-9);
    // The mode is the one already set, and the restart must still happen. A shortcut for an
    // unchanged mode would leave the time at 5 and show the finished orb.
    loader.setMode(VKOrbLoader::Mode::assemble);
    EXPECT_NEAR(loader.time(), 0, 1e-9);
    EXPECT_EQ(loader.frameAt(loader.time()).gather, 0) << "gathers anew";
}

TEST(ScoreRing, ColoursItsArcByBandAndSpeaksTheScore)
{
    LookScope light(VK::Look::light);
    struct Case {
        std::optional<int> score;
        double degrees;
        const VKColor* color;
        QString number;
    };
    // One point is 3.6 degrees: 39 gives 140.4 and 40 gives 144, where danger turns into warn. The
    // arc is held between 0 and 360, so 150 fills the ring and -5 leaves it empty, but the number
    // keeps the score as given. A missing score has no colour and no number.
    const Case cases[] = {{std::nullopt, 0, nullptr, QString()}, {39, 140.4, &VK::danger(), QStringLiteral("39")},
        {40, 144, &VK::warn(), QStringLiteral("40")}, {70, 252, &VK::ok(), QStringLiteral("70")},
        {100, 360, &VK::ok(), QStringLiteral("100")}, {150, 360, &VK::ok(), QStringLiteral("150")},
        {-5, 0, &VK::danger(), QStringLiteral("-5")}};
    for (const Case& c : cases) {
        VKScoreRing ring;
        ring.resize(96, 96);
        ring.setScore(c.score);
        EXPECT_NEAR(ring.arcDegrees(), c.degrees, 1e-9);
        EXPECT_EQ(ring.numberText(), c.number);
        // The top of the ring shows the band colour, or the grey track without a score.
        QImage image(96, 96, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        ring.render(&image, {}, {}, QWidget::DrawChildren);
        // The pixel is in the middle across and 4 below the upper edge, where the ring's stroke
        // passes and the arc begins. Even a short arc covers it.
        const QColor top = image.pixelColor(48, 4);
        // A score of -5 has a band colour but no arc, so the track is expected there just as it is
        // without a score.
        const QColor expected = c.color && c.degrees > 0 ? c.color->resolved(false) : VK::line2().resolved(false);
        EXPECT_TRUE(near(top, over(expected, Qt::white), 24)) << (c.score ? *c.score : -999) << " " << top.name().toStdString() << " " << expected.name().toStdString();
        if (c.color) {
            // Compares addresses, not colour values: color() has to return the shared colour
            // object itself.
            EXPECT_EQ(&VKScoreRing::color(*c.score), c.color);
        }
    }
    VKScoreRing ring;
    EXPECT_EQ(ring.accessibleName(), QStringLiteral("No score yet"));
    ring.setScore(82);
    EXPECT_EQ(ring.accessibleName(), QStringLiteral("Score 82 out of 100"));
    // The score was set before the language changed, so the digits are chosen when numberText() is
    // asked. The language holds for the whole program and has to be released afterwards, or later
    // tests would read Arabic digits.
    L::fixLanguageForRun(true);
    EXPECT_EQ(ring.numberText(), QStringLiteral("٨٢"));
    L::fixLanguageForRun(std::nullopt);
}

// One ring kept alive through changes draws what a new ring would: the kept
// drawing must follow the score, the appearance and the size.
TEST(ScoreRing, OneLiveRingRedrawsForEachNewScoreLookAndSize)
{
    LookScope light(VK::Look::light);
    auto picture = [](VKScoreRing& ring) {
        QImage image(ring.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        ring.render(&image, {}, {}, QWidget::DrawChildren);
        return image;
    };
    // Each reference ring is made at the moment of comparison, so it is drawn in the look then in
    // force and has no earlier drawing to fall back on.
    auto fresh = [&](std::optional<int> score, QSize size) {
        VKScoreRing ring;
        ring.resize(size);
        ring.setScore(score);
        return picture(ring);
    };
    VKScoreRing live;
    live.resize(96, 96);
    live.setScore(30);
    EXPECT_EQ(picture(live), fresh(30, {96, 96}));
    live.setScore(85);
    EXPECT_EQ(picture(live), fresh(85, {96, 96}));
    // Taking the score away must also remove the old arc and number, not merely skip drawing new
    // ones.
    live.setScore(std::nullopt);
    EXPECT_EQ(picture(live), fresh(std::nullopt, {96, 96}));
    live.setScore(55);
    // Nothing is called on the ring itself for the new look; it has to pick up the change from
    // VK::apply.
    VK::apply(VK::Look::dark);
    EXPECT_EQ(picture(live), fresh(55, {96, 96}));
    VK::apply(VK::Look::light);
    live.resize(60, 60);
    EXPECT_EQ(picture(live), fresh(55, {60, 60}));
}

TEST(StatusLine, ShowsTheLoaderOnlyInTheInfoToneAndArabicDigits)
{
    // Arabic is in force only while the line is built. The label still shows the Arabic digit
    // after the release, so the text is converted when it is set; the tool tip keeps the text as
    // passed.
    L::fixLanguageForRun(true);
    VKStatusLine line(QStringLiteral("Reading 3 folders"), VKTone::info);
    L::fixLanguageForRun(std::nullopt);
    // The line is never shown, so isVisible() would be false for both parts. isHidden() tells
    // which one was hidden on purpose.
    EXPECT_TRUE(line.dot()->isHidden());
    EXPECT_FALSE(line.spinner()->isHidden());
    EXPECT_EQ(line.label()->text(), QStringLiteral("Reading ٣ folders"));
    EXPECT_EQ(line.toolTip(), QStringLiteral("Reading 3 folders"));
    line.set(QStringLiteral("Done"), VKTone::ok);
    EXPECT_FALSE(line.dot()->isHidden());
    EXPECT_TRUE(line.spinner()->isHidden());
    EXPECT_EQ(line.dot()->fillColor(), VKTones::color(VKTone::ok).resolved());
}

TEST(Pill, HugsItsTextShowsLanguageDigitsAndBadgesFollowTheirTone)
{
    LookScope light(VK::Look::light);
    VKBadge empty {QString()};
    // Without text the pill keeps its height of 20 and is just as wide, so it never collapses to
    // nothing.
    EXPECT_EQ(empty.sizeHint(), QSize(20, 20));
    L::fixLanguageForRun(true);
    VKBadge badge(QStringLiteral("12 new"), VKTone::neutral);
    L::fixLanguageForRun(std::nullopt);
    EXPECT_EQ(badge.stringValue(), QStringLiteral("١٢ new"));
    // Only the visible text gets the language's digits; the accessible name keeps the original
    // ones.
    EXPECT_EQ(badge.accessibleName(), QStringLiteral("12 new"));
    EXPECT_EQ(badge.sizeHint().height(), 20);
    EXPECT_EQ(badge.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    badge.setStringValue(QStringLiteral("3"));
    EXPECT_EQ(badge.stringValue(), QStringLiteral("3")) << "set text shows unconverted";

    EXPECT_EQ(badge.fillColor(), VKTones::wash(VKTone::neutral).resolved(false));
    badge.setTone(VKTone::danger);
    EXPECT_EQ(badge.fillColor(), VKTones::wash(VKTone::danger).resolved(false));
    EXPECT_EQ(badge.label()->palette().color(QPalette::WindowText), VKTones::ink(VKTone::danger).resolved(false));
    // No call reaches the badge here. fillColor() has to follow the program's look while keeping
    // the danger tone set before.
    VK::apply(VK::Look::dark);
    EXPECT_EQ(badge.fillColor(), VKTones::wash(VKTone::danger).resolved(true));
}

TEST(KeyCap, WritesAndSpeaksShortcutsTheDesktopsWay)
{
    // Shortcuts may come in words or in symbols: U+2318 is spoken as Control, U+21E7 as Shift and
    // U+2325 as Alt. The order does not matter, so the symbol may follow the key. In "Ctrl++" the
    // last plus is the key and not a separator, and a lone space is spoken by name.
    const std::pair<QString, QString> spoken[] = {{QStringLiteral("Ctrl+Shift+K"), QStringLiteral("Control-Shift-K")},
        {QStringLiteral("\u2318\u21E7k"), QStringLiteral("Control-Shift-K")},
        {QStringLiteral("k\u2318"), QStringLiteral("Control-K")}, {QStringLiteral("\u2325 "), QStringLiteral("Alt-Space")},
        {QStringLiteral(" "), QStringLiteral("Space")}, {QStringLiteral("ab"), QStringLiteral("AB")},
        {QStringLiteral("Ctrl++"), QStringLiteral("Control-+")}, {QString(), QString()}};
    for (const auto& [keys, words] : spoken)
        EXPECT_EQ(VKKeyCap::spoken(keys), words) << keys.toStdString();

    EXPECT_EQ(VKKeyCap::keys(QStringLiteral("k"), Qt::ControlModifier | Qt::ShiftModifier), QStringLiteral("Ctrl+Shift+K"));
    EXPECT_EQ(VKKeyCap::keys(QStringLiteral(" "), Qt::ControlModifier), QStringLiteral("Ctrl+Space"));
    EXPECT_EQ(VKKeyCap::keys(QString(), Qt::NoModifier), QString());

    VKKeyCap cap(QStringLiteral("Ctrl+Shift+K"));
    EXPECT_EQ(cap.stringValue(), QStringLiteral("Ctrl+Shift+K"));
    EXPECT_EQ(cap.accessibleName(), QStringLiteral("Control-Shift-K"));
    EXPECT_EQ(cap.toolTip(), QStringLiteral("Control-Shift-K"));
    EXPECT_TRUE(cap.borderColor().has_value());
}

TEST(BrandOrb, PaintsIdenticalBytesForTheSameSizeAndTime)
{
    const QImage first = VarnokOrb::image(96, 3.7);
    const QImage second = VarnokOrb::image(96, 3.7);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, VarnokOrb::image(96, 5.0)) << "it turns with time";
    // Round: the corners stay clear, the middle is painted.
    EXPECT_EQ(first.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(first.pixelColor(48, 48).alpha(), 255);
    // A size of zero or less yields a null image, which callers can test with isNull().
    EXPECT_TRUE(VarnokOrb::image(0).isNull());
    EXPECT_TRUE(VarnokOrb::image(-4).isNull());
}

TEST(BrandOrb, NodeCountsFollowTheSizeAndLinksArePairedOnce)
{
    // The steps lie at 72 and 180. A width of 71.9 still gets 18 nodes, so fractions are not
    // rounded up before the comparison.
    const std::pair<double, int> sizes[] = {{60, 18}, {71.9, 18}, {72, 34}, {179, 34}, {180, 68}};
    for (const auto& [width, nodes] : sizes)
        EXPECT_EQ(VarnokOrb::nodeCount(width), nodes) << width;
    for (const int nodes : {18, 34, 68}) {
        // Bound by reference, because the next check compares addresses: asking twice for the same
        // count has to return the same stored network.
        const auto& net = VarnokOrb::network(nodes);
        EXPECT_EQ(net.points.size(), size_t(nodes));
        EXPECT_EQ(&net, &VarnokOrb::network(nodes)) << "built once";
        std::set<std::pair<int, int>> seen;
        // Ordering the two ends makes (a, b) and (b, a) the same key, and insert() reports false
        // in second when the key is already there.
        for (const auto& [a, b] : net.edges)
            EXPECT_TRUE(seen.insert({std::min(a, b), std::max(a, b)}).second);
        EXPECT_GE(net.edges.size(), size_t(nodes)) << "every node has neighbours";
        double mean = 0;
        for (const auto& p : net.points)
            mean += p.x / nodes;
        EXPECT_NEAR(mean, 0, 1e-9);
    }
    // mulberry32 from seed 1, as any implementation gives it.
    auto next = VarnokOrb::generator(1);
    EXPECT_NEAR(next(), 0.6270739405881613, 1e-12);
    EXPECT_EQ(VarnokOrb::hue(0).rgb(), QColor(84, 214, 230).rgb());
    // Values beyond 1 are accepted and give the same colour as the end of the range.
    EXPECT_EQ(VarnokOrb::hue(2).rgb(), VarnokOrb::hue(0.9999).rgb());
}

TEST(BrandOrb, AnimatesOnlyWhileLiveShownAndMotionIsOn)
{
    MotionScope motion;
    QWidget window;
    auto* orb = new LiveOrbView(60, &window);
    // Being live is only a request: the animation waits until the window is exposed, then starts
    // without a second call.
    orb->setLive(true);
    EXPECT_FALSE(orb->isAnimating()) << "no window on screen yet";
    window.show();
    ASSERT_TRUE(exposed(&window));
    EXPECT_TRUE(orb->isAnimating());
    orb->setLive(true);
    EXPECT_TRUE(orb->isAnimating());
    // The orb's time starts at 2.4 and not at 0. The test clock moves only when advanced, so 1000
    // ms later it reads exactly one second more.
    EXPECT_NEAR(orb->time(), 2.4, 1e-9);
    motion.clock.advance(1000);
    EXPECT_NEAR(orb->time(), 3.4, 1e-9);
    orb->setLive(false);
    EXPECT_FALSE(orb->isAnimating());
    // The setting is changed while the orb is not live, so the next setLive(true) has to look at
    // it again before starting.
    motion.defaults.set(QStringLiteral("reduceMotion"), true);
    orb->setLive(true);
    EXPECT_FALSE(orb->isAnimating());
}
