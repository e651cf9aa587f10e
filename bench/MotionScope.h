#pragma once

#include "core/Clock.h"
#include "core/Defaults.h"

// A benchmark's own clock and settings while it lives: time moves only when
// the benchmark moves it, and motion is reduced or not as it asks.
struct MotionScope {
    explicit MotionScope(bool reduced)
    {
        Clock::replace(&clock);
        Defaults::replaceStandard(&defaults);
        defaults.set(QStringLiteral("reduceMotion"), reduced);
    }
    ~MotionScope()
    {
        Defaults::replaceStandard(nullptr);
        Clock::replace(nullptr);
    }
    MotionScope(const MotionScope&) = delete;
    MotionScope& operator=(const MotionScope&) = delete;
    FakeClock clock;
    Defaults defaults;
};
