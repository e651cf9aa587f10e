/*
 * Gives the design tests shared tools for colours, synthetic mouse input, waiting and output
 * paths. Colour checks read a pixel from a fresh rendering and compare it, within a tolerance,
 * with an expected value that may be a blend. Mouse events go straight to the widget through
 * sendEvent, so the real pointer takes no part.
 */
#include "DesignTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWindow>

namespace DesignTest {

QColor over(const QColor& top, const QColor& bottom)
{
    const double a = top.alphaF();
    // Plain alpha blending per channel: with a = 0.25, a top of 1 over a bottom of 0 gives 0.25.
    // The result is opaque.
    auto mix = [a](double t, double b) { return t * a + b * (1 - a); };
    return QColor::fromRgbF(float(mix(top.redF(), bottom.redF())), float(mix(top.greenF(), bottom.greenF())),
        float(mix(top.blueF(), bottom.blueF())));
}

QColor probe(QWidget* widget, QPoint point) { return widget->grab().toImage().pixelColor(point); }

bool near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

void click(QWidget* widget, std::optional<QPoint> point, std::optional<QPoint> releaseAt)
{
    const QPointF at = point.value_or(widget->rect().center());
    // Without `releaseAt` the release lands where the press did; a different point imitates
    // dragging away before letting go.
    const QPointF end = releaseAt.value_or(at.toPoint());
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, end, widget->mapToGlobal(end), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

void hover(QWidget* widget)
{
    const QPointF at = widget->rect().center();
    QEnterEvent enter(at, at, widget->mapToGlobal(at));
    QCoreApplication::sendEvent(widget, &enter);
}

bool exposed(QWidget* window)
{
    // Up to 200 rounds of about 5 ms, so roughly a second at most. windowHandle() is null until
    // the native window exists.
    for (int i = 0; i < 200 && !(window->windowHandle() && window->windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    return window->windowHandle() && window->windowHandle()->isExposed();
}

void leave(QWidget* widget)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

QString screenshotFolder()
{
    QString build = qEnvironmentVariable("VARNOK_BUILD_DIR");
    if (build.isEmpty())
        build = QDir::tempPath();
    const QString folder = build + QStringLiteral("/screenshots/design");
    QDir().mkpath(folder);
    return folder;
}

} // namespace DesignTest
