#pragma once

#include "common/TestSupport.h"
#include "core/Clock.h"
#include "core/Defaults.h"
#include "core/L.h"
#include "design/VK.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

// A fake clock and an in-memory settings domain with motion on or off, so the
// map's loops and count-ups run only when a test moves the time.
struct MapClock {
    explicit MapClock(bool still = false)
    {
        Clock::replace(&clock);
        Defaults::replaceStandard(&defaults);
        defaults.set(QStringLiteral("reduceMotion"), still);
    }
    ~MapClock()
    {
        Defaults::replaceStandard(nullptr);
        Clock::replace(nullptr);
    }
    FakeClock clock;
    Defaults defaults;
};

inline QString mapScreenshotFolder(const QString& area)
{
    return TestSupport::screenshotFolder(area);
}

// Lets the window system show `widget` (at most a few seconds).
inline void waitExposed(QWidget* widget)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5000 && !(widget->windowHandle() && widget->windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
}
