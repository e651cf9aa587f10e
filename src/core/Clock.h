#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimeZone>
#include <functional>
#include <map>

// The one source of time for every timer-driven behaviour (feeds, counters,
// settle periods, toast life, animations, watchdogs), so tests can run them on
// a fake clock. Scheduled work runs on the thread of `context` (the main thread
// for the real clock) and is dropped when `context` is destroyed.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const;         // wall clock, UTC
    virtual qint64 elapsedMs() const;      // monotonic milliseconds
    virtual void after(qint64 ms, QObject* context, std::function<void()> work);

    static Clock& shared();
    // Replaces the process-wide clock (tests); nullptr restores the real one.
    static void replace(Clock* clock);
};

// A clock that moves only when told to; due work runs inside advance().
class FakeClock : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2025, 1, 1), QTime(12, 0), Qt::UTC));
    QDateTime now() const override;
    qint64 elapsedMs() const override { return elapsed_; }
    void after(qint64 ms, QObject* context, std::function<void()> work) override;
    void advance(qint64 ms);
    int pending() const { return int(queue_.size()); }

private:
    struct Task {
        QPointer<QObject> context;
        bool hasContext = false;
        std::function<void()> work;
    };
    QDateTime start_;
    qint64 elapsed_ = 0;
    std::multimap<qint64, Task> queue_;
};
