#include "views/FramePace.h"

#include <algorithm>
#include <cmath>

qint64 FramePace::start(qint64 now)
{
    begun_ = now;
    due_ = now + quickestMs;
    owed_ = 0;
    yielded_ = false;
    return quickestMs;
}

bool FramePace::yields(qint64 now, bool painted)
{
    if (yielded_ || (now - due_ < yieldAfterMs && !painted))
        return false;
    yielded_ = true;
    return true;
}

int FramePace::stepsAt(qint64 now)
{
    yielded_ = false;
    owed_ += double(std::max<qint64>(0, now - begun_));
    begun_ = now;
    const int steps = int(std::floor(owed_ / stepMs));
    if (steps > mostSteps) {
        owed_ = 0;
        return mostSteps;
    }
    owed_ -= steps * stepMs;
    return steps;
}

qint64 FramePace::next(qint64 now, qint64 paintMs)
{
    // What the frame asked of the thread: its own time and its drawing's.
    const qint64 cost = std::max<qint64>(0, now - begun_) + std::max<qint64>(0, paintMs);
    // A frame that came late found the thread busy with other work: the next one gives it that much more room.
    const qint64 late = std::max<qint64>(0, begun_ - due_);
    const qint64 wait = std::clamp(std::max(3 * cost, quickestMs + late), quickestMs, slowestMs);
    due_ = now + wait;
    return wait;
}
