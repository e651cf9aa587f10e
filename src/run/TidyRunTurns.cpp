// The run's turns on the window's thread: work that comes back from the
// pools, and the steps that follow it, run a few milliseconds at a time so
// the window paints and its timers run in between.
#include "run/TidyRun.h"

#include "platform/LoopTurn.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <utility>

// The guard is made on the main thread by the caller; workers only carry it.
void TidyRun::deliver(const QPointer<TidyRun>& run, std::function<void()> work)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [run, work = std::move(work)]() mutable {
            if (run)
                run->step(std::move(work));
        },
        Qt::QueuedConnection);
}

void TidyRun::step(std::function<void()> work)
{
    steps_.push_back(std::move(work));
    if (!turnBooked_ && !inSteps_)
        runSteps();
}

void TidyRun::later(std::function<void()> work)
{
    steps_.push_back(std::move(work));
    bookTurn();
}

void TidyRun::bookTurn()
{
    // The next turn is a timer, not a posted event: the loop runs timers only
    // once no posted event waits, so posted steps one after another would hold
    // the window's paints and animations until the last one.
    if (turnBooked_ || inSteps_)
        return;
    turnBooked_ = true;
    QTimer::singleShot(1, this, [this] {
        turnBooked_ = false;
        if (!steps_.empty())
            runSteps();
    });
}

void TidyRun::runSteps()
{
    // Readings, copies, the plan and the mover's progress come back together on
    // a big folder, and each makes the window redraw. Run back to back in one
    // turn they held the window past a frame; so one turn takes a few
    // milliseconds of them, and the rest wait until the window has painted and
    // its timers have run.
    constexpr qint64 turnMs = 8;
    // A paint or other slices already had this turn's share: one step more
    // would make it a long one, so they wait for the next turn (once, so a
    // window that paints every turn still gets them done).
    if (LoopTurn::spent() && !std::exchange(steppedAside_, true)) {
        bookTurn();
        return;
    }
    steppedAside_ = false;
    inSteps_ = true;
    QElapsedTimer turn;
    turn.start();
    // Steps this turn's own work adds (the next slice, the step that follows)
    // wait for the next turn, or a quick step would pull a dear one in with it.
    size_t waiting = steps_.size();
    bool first = true;
    while (waiting > 0 && (std::exchange(first, false) || (turn.elapsed() < turnMs && !LoopTurn::spent()))) {
        std::function<void()> work = std::move(steps_.front());
        steps_.pop_front();
        --waiting;
        work();
    }
    inSteps_ = false;
    // Even with nothing waiting: a step that arrives later in this pass waits
    // for the next turn too.
    bookTurn();
}

void TidyRun::dropLater(std::shared_ptr<const void> leftovers)
{
    // A run's records and plans are thousands of small blocks, many of them
    // made on other threads: freed here they held the window's thread, and at
    // times put it to sleep on a heap lock a lowered background thread held.
    // The listing pool frees them: it keeps the window's pace, so it holds such
    // a lock only for a moment.
    background_.start([leftovers = std::move(leftovers)]() mutable { leftovers.reset(); });
}

void TidyRun::readySteps()
{
    // Each step walks every planned file or redraws the window, so on a big
    // folder each takes a turn of its own: Zuro's counts first, the files it
    // moves and then the names it changes, so the window's ready turn finds
    // them counted; then the ready phase; then the window's questions.
    movingCount();
    const quint64 generation = generation_;
    later([this, generation] {
        if (generation != generation_ || phase_ != Phase::planning)
            return;
        renameCount();
        later([this, generation] { makeReady(generation); });
    });
}

void TidyRun::makeReady(quint64 generation)
{
    if (generation != generation_ || phase_ != Phase::planning)
        return;
    setPhase(Phase::ready);
    later([this, generation] {
        if (generation == generation_ && phase_ == Phase::ready)
            Q_EMIT planReady();
    });
}
