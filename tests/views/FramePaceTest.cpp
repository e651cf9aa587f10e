#include "views/FramePace.h"

#include <gtest/gtest.h>

namespace {

// Runs frames from time 0 for `untilMs`, each costing `ownMs` of its own and
// `paintMs` of drawing; returns the motion steps taken and the frames.
struct Frames {
    int steps = 0;
    int frames = 0;
};
Frames runFrames(qint64 untilMs, qint64 ownMs, qint64 paintMs)
{
    FramePace pace;
    Frames run;
    qint64 now = pace.start(0);
    while (now <= untilMs) {
        run.steps += pace.stepsAt(now);
        ++run.frames;
        now += ownMs;
        now += pace.next(now, paintMs);
    }
    return run;
}

} // namespace

TEST(FramePace, QuickFramesTakeTwoStepsEveryThirtyThreeMilliseconds)
{
    FramePace pace;
    qint64 now = 1000;
    EXPECT_EQ(pace.start(now), 33);
    for (int i = 0; i < 20; ++i) {
        now += 33;
        EXPECT_EQ(pace.stepsAt(now), 2);
        EXPECT_EQ(pace.next(now, 4), 33);
    }
}

TEST(FramePace, DearFramesComeLessOftenButTheDotsKeepTheirSpeed)
{
    struct Case {
        qint64 ownMs;
        qint64 paintMs;
        int framesMost; // in three seconds
    };
    const Case cases[] = {{0, 0, 91}, {2, 9, 91}, {5, 15, 52}, {10, 30, 40}, {15, 35, 38}};
    for (const Case& c : cases) {
        const Frames run = runFrames(3000, c.ownMs, c.paintMs);
        SCOPED_TRACE(testing::Message() << "own " << c.ownMs << " ms, paint " << c.paintMs << " ms");
        EXPECT_LE(run.frames, c.framesMost);
        // Sixty steps a second of the clock whatever the frame rate, but for the last part-frame.
        EXPECT_NEAR(run.steps, 3000 / FramePace::stepMs, 7);
    }
}

TEST(FramePace, AFrameThatCameLateGivesTheThreadThatMuchMoreRoom)
{
    FramePace pace;
    EXPECT_EQ(pace.start(0), 33);
    EXPECT_EQ(pace.stepsAt(63), 3); // 30 ms late: the steps of the time that passed
    EXPECT_EQ(pace.next(65, 0), 63);
    EXPECT_EQ(pace.stepsAt(65 + 63), 4);
    EXPECT_EQ(pace.next(65 + 63, 0), 33); // on time again
}

TEST(FramePace, AThreadHeldUpLongLosesTheTimeInsteadOfLeaping)
{
    FramePace pace;
    pace.start(0);
    EXPECT_EQ(pace.stepsAt(2000), FramePace::mostSteps);
    EXPECT_EQ(pace.next(2000, 0), FramePace::slowestMs);
    EXPECT_EQ(pace.stepsAt(2066), 4);
    EXPECT_EQ(pace.next(2066, 0), 33);
    EXPECT_EQ(pace.stepsAt(2099), 2);
}

TEST(FramePace, AFrameFarBehindStepsAsideOnceForTheWorkAheadOfIt)
{
    FramePace pace;
    pace.start(0);
    EXPECT_FALSE(pace.yields(33)); // on time
    EXPECT_FALSE(pace.yields(33 + FramePace::yieldAfterMs - 1));
    EXPECT_EQ(pace.stepsAt(40), 2);
    pace.next(41, 0);
    EXPECT_TRUE(pace.yields(41 + 33 + 20)); // other work ran first
    EXPECT_FALSE(pace.yields(41 + 33 + 20 + FramePace::yieldMs)); // then it runs
    EXPECT_EQ(pace.stepsAt(41 + 33 + 20 + FramePace::yieldMs), 3); // the 56 ms since the last frame

    // On time, but the map has just painted in the same pass of the loop.
    FramePace fresh;
    fresh.start(0);
    EXPECT_TRUE(fresh.yields(33, true));
    EXPECT_FALSE(fresh.yields(33 + FramePace::yieldMs, true));
}
