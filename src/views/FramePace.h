#pragma once

#include <QtGlobal>

// When the map's next motion frame comes, and how many motion steps a frame
// takes. The motion steps at one pace of the clock whatever the frame rate:
// a frame takes the steps the time since the last one holds (two at the
// quickest rate), so at a slower rate the dots move just as fast and come to
// rest where they would have. A dear frame (its steps, its drawing) or one
// that came late puts the next one further off: on a busy machine the map's
// motion asks at most about a third of the window's thread and leaves it
// time for its other work.
class FramePace {
public:
    static constexpr qint64 quickestMs = 33;
    static constexpr qint64 slowestMs = 66;
    // The clock time of one motion step: two make the quickest frame.
    static constexpr double stepMs = quickestMs / 2.0;
    // A frame held up well past the slowest rate (a blocked thread) takes no
    // more steps than this: the dots lose the rest of the time instead of
    // leaping across the map.
    static constexpr int mostSteps = 5;
    // Past two steps, a frame takes no more once its steps have cost this
    // much (tens of thousands of dots swirling): the dots lose that time
    // rather than the window a long turn of its event loop.
    static constexpr qint64 stepsBudgetMs = 6;

    // The loop starts at `now`; returns the wait until its first frame.
    qint64 start(qint64 now);
    // A frame due earlier is about to begin at `now`. Much later than due, or
    // right after the map's paint (`painted`), other work has just run on the
    // thread, likely in the same turn of its event loop: the frame steps aside
    // once, for `yieldMs`, so that its steps and its drawing do not make one
    // long turn with that work.
    bool yields(qint64 now, bool painted = false);
    static constexpr qint64 yieldAfterMs = 8;
    static constexpr qint64 yieldMs = 2;
    // A frame begins at `now`: the motion steps it takes.
    int stepsAt(qint64 now);
    // A frame that began at stepsAt() ends at `now`, its drawing last costing
    // `paintMs`: returns the wait until the next frame.
    qint64 next(qint64 now, qint64 paintMs);

private:
    qint64 begun_ = 0;  // when the current frame began
    qint64 due_ = 0;    // when it should have begun
    double owed_ = 0;   // clock time not yet taken in steps
    bool yielded_ = false;
};
