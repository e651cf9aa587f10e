#include "design/VKMotion.h"

#include "design/VKLayer.h"
#include "main/Clock.h"
#include "main/Defaults.h"
#include "platform/DesktopAppearance.h"

#include <QLabel>
#include <QPointer>
#include <cmath>

namespace {

std::vector<double> t(const QTransform& transform) { return VKLayer::values(transform); }

QPointF centre(const QWidget* view) { return QRectF(view->rect()).center(); }

// Key frames for a translation that starts away from the place and ends in it.
QTransform shift(double dx, double dy) { return QTransform::fromTranslate(dx, dy); }

QPointF edgeOffset(VKMotion::Edge edge, double d)
{
    switch (edge) {
    case VKMotion::Edge::left:
        return {-d, 0};
    case VKMotion::Edge::right:
        return {d, 0};
    case VKMotion::Edge::top:
        return {0, -d};
    case VKMotion::Edge::bottom:
        break;
    }
    return {0, d};
}

double edgeDistance(const QWidget* view, VKMotion::Edge edge)
{
    return (edge == VKMotion::Edge::top || edge == VKMotion::Edge::bottom) ? view->height() : view->width();
}

void spring(VKLayer* layer, const QString& key, const QTransform& from, const QTransform& to, double damping,
    double stiffness, double delay = 0, bool backwards = false)
{
    VKAnimation a;
    a.property = QStringLiteral("transform");
    a.values = {t(from), t(to)};
    a.timing = VKTiming::spring(damping, stiffness);
    a.duration = 0; // the spring's own settling time
    a.delay = delay;
    a.fillBackwards = backwards;
    layer->add(key, std::move(a));
}

void fadeIn(VKLayer* layer, const QString& key, double delay = 0, bool backwards = false)
{
    VKAnimation a;
    a.property = QStringLiteral("opacity");
    a.values = {{0.0}, {1.0}};
    a.duration = 0.2;
    a.delay = delay;
    a.fillBackwards = backwards;
    layer->add(key, std::move(a));
}

} // namespace

namespace VKMotion {

bool isStill()
{
    if (const auto chosen = Defaults::standard().boolean(reduceMotionKey))
        return *chosen;
    const auto animations = DesktopAppearance::animationsEnabled();
    return animations && !*animations;
}

QTransform scaleAbout(QPointF point, double s)
{
    return QTransform::fromTranslate(-point.x(), -point.y()) * QTransform::fromScale(s, s)
        * QTransform::fromTranslate(point.x(), point.y());
}

void scale(QWidget* view, double s)
{
    VKLayer* layer = VKLayer::of(view);
    if (!layer)
        return;
    const QTransform target = s == 1.0 ? QTransform() : scaleAbout(centre(view), s);
    const QTransform current = layer->presentationTransform();
    layer->transform = target;
    layer->changed();
    if (!isStill())
        spring(layer, QStringLiteral("vk.scale"), current, target, 16, 340);
}

void press(QWidget* view)
{
    if (!view)
        return;
    scale(view, 0.97);
    Clock::shared().after(120, view, [view] { scale(view, 1.0); });
}

void lift(QWidget* view, bool on)
{
    VKLayer* layer = VKLayer::of(view);
    if (!layer)
        return;
    // Up on screen is towards smaller y; the rise is not scaled.
    const QTransform target = on ? scaleAbout(centre(view), 1.03) * shift(0, -2) : QTransform();
    const QTransform current = layer->presentationTransform();
    layer->transform = target;
    layer->changed();
    if (!isStill())
        spring(layer, QStringLiteral("vk.lift"), current, target, 17, 320);
}

void glow(QWidget* view, const QColor&, double, double)
{
    if (VKLayer* layer = VKLayer::existing(view)) {
        layer->shadow.opacity = 0;
        layer->changed();
    }
}

void floatView(QWidget* view, int level)
{
    VKLayer* layer = VKLayer::of(view);
    if (!layer)
        return;
    VK::Drawing drawing(view);
    layer->shadow.color = VK::shadow();
    layer->shadow.opacity = 1;
    layer->shadow.offset = level < 3 ? QPointF(0, 6) : QPointF(0, 18);
    layer->shadow.radius = level < 3 ? 14 : 32;
    layer->changed();
}

void popIn(QWidget* view, QPointF anchor, double delay)
{
    VKLayer* layer = VKLayer::of(view);
    if (!layer)
        return;
    if (isStill()) {
        layer->alpha = 1;
        layer->changed();
        return;
    }
    const QPointF point(view->width() * anchor.x(), view->height() * anchor.y());
    spring(layer, QStringLiteral("vk.popIn"), scaleAbout(point, 0.94), QTransform(), 20, 360, delay, true);
    fadeIn(layer, QStringLiteral("vk.popInFade"), delay, true);
}

void enter(QWidget* view, double dx, double dy)
{
    if (isStill())
        return;
    VKLayer* layer = VKLayer::of(view);
    if (!layer)
        return;
    spring(layer, QStringLiteral("vk.enter"), scaleAbout(centre(view), 0.98) * shift(dx, -dy), QTransform(), 20, 300);
    fadeIn(layer, QStringLiteral("vk.enterFade"));
}

void stagger(const QList<QWidget*>& views, double rise, double delay)
{
    if (isStill() || views.isEmpty())
        return;
    for (int i = 0; i < views.size(); ++i) {
        VKLayer* layer = VKLayer::of(views[i]);
        if (!layer)
            continue; // keeps its index
        const double begin = delay + i * step;
        // Each view starts `rise` below its place and rises into it.
        spring(layer, QStringLiteral("vk.stagger"), shift(0, rise), QTransform(), 20, 320, begin, true);
        fadeIn(layer, QStringLiteral("vk.staggerFade"), begin, true);
    }
}

void slideIn(QWidget* view, Edge edge, std::optional<double> distance, double delay)
{
    VKLayer* layer = VKLayer::of(view);
    if (!layer || isStill())
        return;
    const QPointF start = edgeOffset(edge, distance.value_or(edgeDistance(view, edge)));
    VKAnimation a;
    a.property = QStringLiteral("transform");
    a.values = {t(shift(start.x(), start.y())), t(QTransform())};
    a.duration = 0.32;
    a.timing = VKTiming::bezier(0.2, 0.8, 0.2, 1.0);
    a.delay = delay;
    a.fillBackwards = true;
    layer->add(QStringLiteral("vk.slideIn"), std::move(a));
}

void slideOut(QWidget* view, Edge edge, std::function<void()> done)
{
    VKLayer* layer = VKLayer::of(view);
    if (!layer || isStill()) {
        if (done)
            done();
        return;
    }
    const QPointF end = edgeOffset(edge, edgeDistance(view, edge));
    VKAnimation a;
    a.property = QStringLiteral("transform");
    a.values = {{}, t(shift(end.x(), end.y()))};
    a.duration = 0.256;
    a.timing = VKTiming::bezier(0.4, 0.0, 1.0, 1.0);
    a.holdAtEnd = true; // stays out of sight until its animations are removed
    a.done = std::move(done);
    layer->add(QStringLiteral("vk.slideOut"), std::move(a));
}

void fade(QWidget* view, double alpha, double duration, std::function<void()> done)
{
    VKLayer* layer = VKLayer::of(view);
    if (!layer) {
        if (done)
            done();
        return;
    }
    const double from = layer->presentationAlpha();
    layer->alpha = alpha;
    if (isStill() || duration <= 0) {
        layer->remove(QStringLiteral("vk.fade"));
        layer->changed();
        if (done)
            done();
        return;
    }
    VKAnimation a;
    a.property = QStringLiteral("alpha");
    a.values = {{from}, {alpha}};
    a.duration = duration;
    a.timing = VKTiming::easeInEaseOut();
    a.done = std::move(done);
    layer->add(QStringLiteral("vk.fade"), std::move(a));
}

void pulse(QWidget* view, bool on)
{
    VKLayer* layer = VKLayer::of(view);
    if (!layer)
        return;
    layer->remove(QStringLiteral("vk.pulse"));
    if (!on || isStill())
        return;
    VKAnimation a;
    a.property = QStringLiteral("opacity");
    a.values = {{1.0}, {0.35}};
    a.duration = 0.9;
    a.autoreverses = true;
    a.repeatsForever = true;
    a.timing = VKTiming::easeInEaseOut();
    layer->add(QStringLiteral("vk.pulse"), std::move(a));
}

void countUp(QLabel* field, double target, std::function<QString(double)> format, double duration)
{
    if (!field || !format)
        return;
    if (isStill()) {
        field->setText(format(target));
        return;
    }
    // The number the field shows now: its digits (any script) and points.
    QString kept;
    for (const QChar c : field->text()) {
        if (c.isDigit())
            kept += QChar(u'0' + c.digitValue());
        else if (c == u'.')
            kept += c;
    }
    bool ok = false;
    double start = kept.toDouble(&ok);
    if (!ok)
        start = 0;
    // One count per field: a newer count replaces a running one.
    delete field->findChild<QObject*>(QStringLiteral("vk.countUp"), Qt::FindDirectChildrenOnly);
    auto* counter = new QObject(field);
    counter->setObjectName(QStringLiteral("vk.countUp"));
    const qint64 began = Clock::shared().elapsedMs();
    auto tick = [field, counter, start, target, format, duration, began](auto& self) -> void {
        const double elapsed = double(Clock::shared().elapsedMs() - began) / 1000.0;
        const double p = duration > 0 ? std::min(elapsed / duration, 1.0) : 1.0;
        const double eased = 1 - std::pow(1 - p, 3);
        field->setText(format(start + (target - start) * eased));
        if (p < 1)
            Clock::shared().after(16, counter, [self] { self(self); });
        else
            counter->deleteLater();
    };
    Clock::shared().after(16, counter, [tick] { tick(tick); });
}

void shake(QWidget* view)
{
    if (isStill())
        return;
    VKLayer* layer = VKLayer::of(view);
    if (!layer)
        return;
    VKAnimation a;
    a.property = QStringLiteral("transform.translation.x");
    a.values = {{0.0}, {-7.0}, {6.0}, {-4.0}, {3.0}, {0.0}};
    a.duration = 0.32;
    layer->add(QStringLiteral("vk.shake"), std::move(a));
}

} // namespace VKMotion
