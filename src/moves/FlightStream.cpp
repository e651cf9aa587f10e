#include "moves/FlightStream.h"

#include "core/Clock.h"

#include <cmath>
#include <limits>

FlightStream::FlightStream(std::vector<int> launches, double interval, double flightTime, std::function<qint64()> finished)
    : launches_(std::move(launches))
    , intervalMs_(std::llround(interval * 1000))
    , flightMs_(std::llround(flightTime * 1000))
    , finished_(std::move(finished))
{
}

void FlightStream::start(QObject* context)
{
    context_ = context ? context : &anchor_;
    running_ = true;
    lastTickMs_ = Clock::shared().elapsedMs();
    scheduleTick();
    tick();
}

void FlightStream::scheduleTick()
{
    // The pending tick holds the stream; once done nothing holds it any more.
    Clock::shared().after(tickMs, context_, [self = shared_from_this()] {
        if (!self->running_)
            return;
        self->scheduleTick();
        self->tick();
    });
}

void FlightStream::tick()
{
    if (done_)
        return;
    const qint64 now = Clock::shared().elapsedMs();
    const qint64 dt = now - lastTickMs_;
    longestTickMs_ = std::max(longestTickMs_, dt);
    clockMs_ += dt;
    lastTickMs_ = now;

    const qint64 allowed = finished_ ? finished_() : std::numeric_limits<qint64>::max();
    const int waves = int(launches_.size());
    while (next_ < waves && clockMs_ >= nextAtMs_) {
        const qint64 total = gone_ + launches_[size_t(next_)];
        if (allowed < total)
            break;
        const int wave = next_++;
        gone_ = total;
        nextAtMs_ += intervalMs_;
        landing_.push_back({now + flightMs_, wave});
        if (onLaunch)
            onLaunch(wave, int(total));
    }
    // While the work lags the stream's own time stands still, so the waiting
    // wave leaves as soon as it is allowed and the rest keep their spacing.
    if (next_ < waves && allowed < gone_ + launches_[size_t(next_)])
        clockMs_ = std::min(nextAtMs_, clockMs_);

    while (!landing_.empty()) {
        if (now < landing_.front().atMs)
            return;
        const int wave = landing_.front().wave;
        landing_.pop_front();
        if (onLand)
            onLand(wave);
    }
    if (next_ == waves && !done_) {
        done_ = true;
        running_ = false;
        if (onDone)
            onDone();
    }
}
