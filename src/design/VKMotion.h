#pragma once

#include "design/VK.h"

#include <QPointF>
#include <QWidget>
#include <functional>

class QLabel;

// Where the design system animates: presses, hover lifts, pop-ins, slides,
// fades, pulses, count-ups and shakes, each under a fixed "vk." key so a newer
// animation of the same kind replaces a running one. With reduced motion
// nothing moves: every operation sets its end state and completions still run.
namespace VKMotion {

inline constexpr double fast = 0.12;
inline constexpr double base = 0.2;
inline constexpr double slow = 0.32;
inline constexpr double quick = 0.18;
inline constexpr double glowTime = 0.22;
inline constexpr double fadeOut = 0.28;
inline constexpr double step = 0.035;

enum class Edge { left, right, top, bottom };

// Read fresh on every call: the "reduceMotion" setting when the user set one,
// else the desktop's enable-animations.
bool isStill();
inline const QString reduceMotionKey = QStringLiteral("reduceMotion");

void scale(QWidget* view, double s);
void press(QWidget* view);
void lift(QWidget* view, bool on);
// Accepted for callers of the old glow; it only clears any shadow.
void glow(QWidget* view, const QColor& color = QColor(), double opacity = 0, double radius = 0);
// `float` in the design; the word is taken in C++.
void floatView(QWidget* view, int level = 2);
void popIn(QWidget* view, QPointF anchor = {0.5, 0.5}, double delay = 0);
// Offsets follow the design's convention: a negative dy starts below the place.
void enter(QWidget* view, double dx = 0, double dy = -8);
void stagger(const QList<QWidget*>& views, double rise = 8, double delay = 0);
void slideIn(QWidget* view, Edge edge, std::optional<double> distance = std::nullopt, double delay = 0);
void slideOut(QWidget* view, Edge edge, std::function<void()> done = {});
// The view's alpha (a window's opacity for a window).
void fade(QWidget* view, double alpha, double duration = 0.18, std::function<void()> done = {});
void pulse(QWidget* view, bool on);
void countUp(QLabel* field, double target, std::function<QString(double)> format, double duration = 0.7);
void shake(QWidget* view);

// Fades the view's background to `color` (none clears it), from what is on screen.
void fadeBackground(QWidget* view, const std::optional<QColor>& color, double duration = 0.18);
// The border flashes `color` and settles back on its own colour over 1.1 s.
void flash(QWidget* view, const QColor& color);
// Gives every plain push button under `root` a hover background, once.
void enlivenButtons(QWidget* root);
// Enlivens the buttons of every window that becomes active, for the whole run.
void watchWindows();

// Traces the view's rounded outline (`times` rounds, forever when negative)
// until stopWorking; earlier outlines are replaced.
void working(QWidget* view, int times = -1, std::optional<double> radius = std::nullopt);
// Fades out and removes the outlines of working().
void stopWorking(QWidget* view);
// A success mark that pops in, ticks and fades away in the middle of the view.
void success(QWidget* view, double size = 56);
// A soft band of light sweeping left to right over the view while on.
void shimmer(QWidget* view, bool on);
// The field's text dimmed but for a band of full visibility sweeping across it, while on.
void shimmerText(QWidget* field, bool on);
// A picture of the view flying along an arc to `target` (in `window`'s
// coordinates), shrinking and fading; the view itself stays where it is.
void fly(QWidget* view, const QRectF& target, QWidget* window);
// How much the flying picture scales by the time it lands.
double flyScale(double startWidth, double targetWidth);

// A scale by `s` about `point`, in the view's coordinates.
QTransform scaleAbout(QPointF point, double s);

} // namespace VKMotion
