#pragma once

#include "design/VK.h"
#include "core/Clock.h"
#include "core/Defaults.h"

#include <QColor>
#include <QWidget>

// Small helpers the design suites share.
namespace DesignTest {

// Runs a test under one application appearance and puts "system" back after.
struct LookScope {
    explicit LookScope(VK::Look look) { VK::apply(look); }
    ~LookScope() { VK::apply(VK::Look::system); }
};

// A fake clock and an in-memory settings domain with motion on or off.
struct MotionScope {
    explicit MotionScope(bool still = false)
    {
        Clock::replace(&clock);
        Defaults::replaceStandard(&defaults);
        defaults.set(QStringLiteral("reduceMotion"), still);
    }
    ~MotionScope()
    {
        Defaults::replaceStandard(nullptr);
        Clock::replace(nullptr);
    }
    FakeClock clock;
    Defaults defaults;
};

// `top` drawn over the opaque `bottom`.
QColor over(const QColor& top, const QColor& bottom);
// The colour of one pixel of the widget as it renders now.
QColor probe(QWidget* widget, QPoint point);
// True when each channel differs by at most `tolerance`.
bool near(const QColor& a, const QColor& b, int tolerance = 3);
// A left click pressed and released at `point` (the centre by default).
void click(QWidget* widget, std::optional<QPoint> point = std::nullopt, std::optional<QPoint> releaseAt = std::nullopt);
void hover(QWidget* widget);
// Waits (briefly) until the shown window is exposed on the screen.
bool exposed(QWidget* window);
void leave(QWidget* widget);
// Where screenshots go: <build>/screenshots/design (made on demand).
QString screenshotFolder();

} // namespace DesignTest

// Prints colours readably when a check fails.
inline void PrintTo(const QColor& c, std::ostream* os) { *os << c.name(QColor::HexArgb).toStdString(); }
