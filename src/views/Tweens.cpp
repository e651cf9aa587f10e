/*
 * Steps timed animations from one table of entries, driven by single callbacks of the shared
 * Clock. run() stores an entry and books a tick; the tick calls the steps that are due, drops
 * finished entries and books the next one, so the callbacks end once the table is empty. bezier()
 * stands apart and only turns linear progress into eased progress.
 */
#include "views/Tweens.h"

#include "core/Clock.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr qint64 tweenFrameMs = 16;
}

Tweens::Tweens(QObject* owner)
    : owner_(owner)
{
}

void Tweens::run(const QString& key, double seconds, std::function<void(double)> step, double delaySeconds)
{
    if (seconds <= 0 && delaySeconds <= 0) {
        running_.remove(key);
        if (step)
            step(1.0);
        return;
    }
    running_.insert(key, {Clock::shared().elapsedMs() + qint64(std::lround(delaySeconds * 1000)), std::max(seconds, 0.0), std::move(step)});
    schedule();
}

void Tweens::stop(const QString& key) { running_.remove(key); }

void Tweens::schedule()
{
    if (scheduled_ || running_.isEmpty())
        return;
    scheduled_ = true;
    const int generation = ++generation_;
    Clock::shared().after(tweenFrameMs, owner_, [this, generation] { tick(generation); });
}

void Tweens::tick(int generation)
{
    if (generation != generation_)
        return;
    // Cleared before the steps, so a run() inside one can book the next tick; the schedule() below
    // then does nothing.
    scheduled_ = false;
    const qint64 now = Clock::shared().elapsedMs();
    // Steps may start or stop tweens, so they run from a copy of the keys.
    const QList<QString> keys = running_.keys();
    for (const QString& key : keys) {
        const auto found = running_.constFind(key);
        if (found == running_.cend() || now < found->startMs)
            continue;
        const double t = found->seconds <= 0 ? 1.0 : std::min(1.0, double(now - found->startMs) / 1000.0 / found->seconds);
        const auto step = found->step;
        // Removed before its last step, so a tween which that step starts under the same key is
        // kept; the copied step outlives the removal.
        if (t >= 1)
            running_.remove(key);
        if (step)
            step(t);
    }
    schedule();
}

double Tweens::bezier(double t, double x1, double y1, double x2, double y2)
{
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    auto at = [](double u, double a, double b) {
        const double v = 1 - u;
        return 3 * v * v * u * a + 3 * v * u * u * b + u * u * u;
    };
    // Find the curve's parameter whose x is t, then read its y.
    double lo = 0, hi = 1, u = t;
    // Halving works because x rises with u while x1 and x2 lie in 0…1.
    for (int i = 0; i < 40; ++i) {
        u = (lo + hi) / 2;
        if (at(u, x1, x2) < t)
            lo = u;
        else
            hi = u;
    }
    return at(u, y1, y2);
}
