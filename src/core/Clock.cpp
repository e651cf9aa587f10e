/*
 * Time is read and work is scheduled through one process-wide object: the real clock, built on
 * Qt's timers, or whichever one replace() was given. FakeClock keeps its own elapsed time and a
 * queue ordered by due time, which advance() drains.
 */
#include "core/Clock.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

Clock* replacement = nullptr;

} // namespace

QDateTime Clock::now() const { return QDateTime::currentDateTimeUtc(); }

qint64 Clock::elapsedMs() const
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

void Clock::after(qint64 ms, QObject* context, std::function<void()> work)
{
    QTimer::singleShot(std::chrono::milliseconds(ms), context, std::move(work));
}

Clock& Clock::shared()
{
    static Clock real;
    return replacement ? *replacement : real;
}

void Clock::replace(Clock* clock) { replacement = clock; }

FakeClock::FakeClock(QDateTime start)
    : start_(std::move(start))
{
}

QDateTime FakeClock::now() const { return start_.addMSecs(elapsed_); }

void FakeClock::after(qint64 ms, QObject* context, std::function<void()> work)
{
    queue_.emplace(elapsed_ + std::max<qint64>(ms, 0), Task {context, context != nullptr, std::move(work)});
}

void FakeClock::advance(qint64 ms)
{
    const qint64 end = elapsed_ + ms;
    // Work that a task schedules joins this loop if it is due by `end`: in advance(100) from 0, a
    // task at 30 that asks for 50 more gets it at 80.
    while (!queue_.empty() && queue_.begin()->first <= end) {
        auto node = queue_.extract(queue_.begin());
        elapsed_ = std::max(elapsed_, node.key());
        Task& task = node.mapped();
        // The pointer clears when its object is destroyed; hasContext tells that from work queued
        // without a context, which still runs.
        if (task.hasContext && !task.context)
            continue;
        task.work();
    }
    elapsed_ = end;
}
