/*
 * Drives a real overlay widget by a fake clock and checks the score, words, chips and time saved
 * that it shows. Each test sets up the clock and settings first, then shows the overlay, then
 * alternates calls that set a target with advances of the clock. A count-up therefore stands still
 * between advances, and values part of the way through can be checked without real waiting.
 */
#include "MapFixture.h"

#include "design/VKScoreRing.h"
#include "moves/Savings.h"
#include "planning/TidyScore.h"
#include "views/MapOverlay.h"

namespace {

// Waits for the window in its constructor, so a test starts on an overlay already shown; the wait
// gives up after about five seconds without failing.
struct Shown {
    Shown()
    {
        hud.show();
        waitExposed(&hud);
    }
    MapOverlay hud;
};

} // namespace

TEST(MapOverlay, TheScoreCountsUpWithItsBandWords)
{
    // Declared before the overlay so that it is destroyed after it: the overlay never outlives the
    // fake clock and settings.
    MapClock time;
    Shown shown;
    MapOverlay& hud = shown.hud;
    EXPECT_EQ(hud.word(), QStringLiteral("Looking…"));
    hud.working(QStringLiteral("Reading 12 files"));
    EXPECT_TRUE(hud.spinnerShown());
    EXPECT_EQ(hud.word(), QStringLiteral("Reading 12 files"));

    hud.setScore(90); // from 0 over 1.8 s
    EXPECT_TRUE(hud.counting());
    // Half of the 1800 ms gives half of 90, hence 45 give or take one.
    time.clock.advance(900);
    ASSERT_TRUE(hud.ring()->score());
    EXPECT_NEAR(*hud.ring()->score(), 45, 1);
    EXPECT_EQ(hud.word(), TidyScore::words(*hud.ring()->score()));
    hud.setScore(90); // the same count-up goes on
    // 900 + 920 = 1820 ms, just past the end of the first count-up; one restarted by the second
    // call would still be running.
    time.clock.advance(920);
    EXPECT_EQ(hud.ring()->score(), 90);
    EXPECT_FALSE(hud.counting());
    EXPECT_FALSE(hud.spinnerShown());
    EXPECT_EQ(hud.word(), QStringLiteral("Beautifully organised"));

    // After a landing the working line no longer replaces the words.
    hud.working(QStringLiteral("Reading more"));
    EXPECT_FALSE(hud.spinnerShown());
    EXPECT_EQ(hud.word(), QStringLiteral("Beautifully organised"));

    // A new score counts from the value on display; a short way takes the shortest time.
    hud.setScore(80);
    // The ten points from 90 to 80 are still counting at 499 ms and done by 519 ms.
    time.clock.advance(499);
    EXPECT_TRUE(hud.counting());
    time.clock.advance(20);
    EXPECT_EQ(hud.ring()->score(), 80);
    hud.setScore(80); // already shown: lands without a count-up
    EXPECT_FALSE(hud.counting());

    // Turning mid-way: from the value shown to the new target.
    hud.setScore(20);
    time.clock.advance(600);
    const int midway = *hud.ring()->score();
    EXPECT_LT(midway, 80);
    EXPECT_GT(midway, 20);
    hud.setScore(60);
    // One short tick after the turn must stay within two points of the value shown, which rules
    // out a jump to 20, 80 or 60.
    time.clock.advance(16);
    EXPECT_NEAR(*hud.ring()->score(), midway, 2);
    time.clock.advance(1800);
    EXPECT_EQ(hud.ring()->score(), 60);
    EXPECT_EQ(hud.word(), QStringLiteral("Getting messy"));
}

TEST(MapOverlay, ReducedMotionAndResetLandAtOnce)
{
    // With motion reduced, the values below are expected without any advance of the clock.
    MapClock time(true);
    Shown shown;
    MapOverlay& hud = shown.hud;
    hud.setScore(35);
    EXPECT_EQ(hud.ring()->score(), 35);
    EXPECT_EQ(hud.word(), QStringLiteral("Messy"));
    hud.addFound(QStringLiteral("3 trips"), Qt::red);
    hud.showSaved(30);
    EXPECT_EQ(hud.saved(), Savings::time(30));
    EXPECT_TRUE(hud.savedShown());

    hud.reset();
    EXPECT_FALSE(hud.ring()->score());
    EXPECT_EQ(hud.word(), QStringLiteral("Looking…"));
    EXPECT_FALSE(hud.foundShown());
    EXPECT_FALSE(hud.savedShown());
}

TEST(MapOverlay, FoundChipsKeepTheNewestSix)
{
    MapClock time;
    Shown shown;
    MapOverlay& hud = shown.hud;
    EXPECT_FALSE(hud.foundShown());
    const double firstY = hud.nextFoundCentre(120).y();
    EXPECT_DOUBLE_EQ(hud.nextFoundCentre(120).x(), 74);
    // Measured from the overlay's own height, so the check holds at whatever size the window gets.
    EXPECT_DOUBLE_EQ(firstY, hud.height() + 49);
    // The seventh chip pushes out the first; the rest stay in order, oldest first.
    for (int i = 1; i <= 7; ++i)
        hud.addFound(QStringLiteral("Found %1").arg(i), Qt::blue);
    const QStringList expected {QStringLiteral("Found 2"), QStringLiteral("Found 3"), QStringLiteral("Found 4"), QStringLiteral("Found 5"),
        QStringLiteral("Found 6"), QStringLiteral("Found 7")};
    EXPECT_EQ(hud.found(), expected);
    EXPECT_TRUE(hud.foundShown());
}

TEST(MapOverlay, TimeSavedCountsUpInWholeMinutesOrHides)
{
    MapClock time;
    Shown shown;
    MapOverlay& hud = shown.hud;
    for (const std::optional<double> nothing : {std::optional<double>(0), std::optional<double>(-5), std::optional<double>()}) {
        hud.showSaved(nothing);
        EXPECT_FALSE(hud.savedShown());
    }
    hud.showSaved(3 * 3600);
    EXPECT_EQ(hud.saved(), Savings::time(0));
    // Part of the way at 1100 ms, finished by 2300 ms; both ends are ruled out here.
    time.clock.advance(1100);
    EXPECT_NE(hud.saved(), Savings::time(0));
    EXPECT_NE(hud.saved(), Savings::time(3 * 3600));
    time.clock.advance(1200);
    EXPECT_EQ(hud.saved(), Savings::time(3 * 3600));

    hud.showSaved(600);
    hud.reset(); // no tick of the old count-up writes after a reset
    // Longer than the whole count-up above took, so a tick left running would have written its
    // text by now.
    time.clock.advance(3000);
    EXPECT_TRUE(hud.saved().isEmpty());
}
