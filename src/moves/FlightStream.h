#pragma once

#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

// The 30-per-second clock that launches the waves of a flight run and lands
// them. It never lets the flights run ahead of the real moves: a wave waits
// until `finished` reports that its files have landed, and the waves after it
// keep their spacing instead of leaving all at once. Times come from the
// shared Clock, so tests drive it with a fake one. Main thread only.
class FlightStream : public std::enable_shared_from_this<FlightStream> {
public:
    static constexpr int fps = 30;
    static constexpr qint64 tickMs = 1000 / fps;

    // `launches`: trips per wave, in take-off order. `finished`: how many files
    // the work has finished so far (none: every wave leaves on schedule).
    FlightStream(std::vector<int> launches, double interval, double flightTime,
        std::function<qint64()> finished = {});

    std::function<void(int wave, int launchedSoFar)> onLaunch;
    std::function<void(int wave)> onLand;
    std::function<void()> onDone;

    // Starts the clock and ticks once at once. The stream keeps itself alive
    // through its pending tick until it is done; it also stops for good when
    // `context` (the view it flies over) is destroyed.
    void start(QObject* context = nullptr);
    void tick();

    bool isRunning() const { return running_; }
    bool isDone() const { return done_; }
    int launched() const { return next_; }
    double longestTick() const { return double(longestTickMs_) / 1000.0; }

private:
    void scheduleTick();

    struct Landing {
        qint64 atMs;
        int wave;
    };
    std::vector<int> launches_;
    qint64 intervalMs_;
    qint64 flightMs_;
    std::function<qint64()> finished_;
    QObject anchor_; // the context when the caller gives none
    QPointer<QObject> context_;
    bool running_ = false;
    bool done_ = false;
    int next_ = 0;
    qint64 gone_ = 0;
    qint64 clockMs_ = 0;
    qint64 lastTickMs_ = 0;
    qint64 nextAtMs_ = 0;
    qint64 longestTickMs_ = 0;
    std::deque<Landing> landing_;
};
