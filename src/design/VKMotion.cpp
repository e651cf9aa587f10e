/*
 * Animates widgets by adding keyed animations to the VKLayer of a view, and draws temporary
 * effects as child widgets laid over it. Most effects set the layer's resting value first and then
 * animate from what is on screen, so an interrupted movement carries on without a jump. Overlays
 * hold no animation state: they ask their own layer for the current value each time they paint.
 * isStill() is asked at each call, and the effects then either jump to their end state or do
 * nothing. Completion callbacks run at once in that case.
 */
#include "design/VKMotion.h"

#include "design/VKCard.h"

#include "design/ButtonLife.h"

#include "design/VKLayer.h"
#include "core/Clock.h"
#include "core/Defaults.h"
#include "platform/DesktopAppearance.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QWindow>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <cmath>

namespace {

std::vector<double> t(const QTransform& transform) { return VKLayer::values(transform); }

QPointF centre(const QWidget* view) { return QRectF(view->rect()).center(); }

// Key frames for a translation that starts away from the place and ends in it.
QTransform shift(double dx, double dy) { return QTransform::fromTranslate(dx, dy); }

// Offsets are in widget coordinates, where y grows downwards: with d = 100, top gives (0, -100)
// and bottom (0, 100). The bottom case leaves the switch for the last return, which also ends the
// function for the compiler.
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

// The view's full extent across the given edge, so that a slide by this much carries it completely
// off its own place.
double edgeDistance(const QWidget* view, VKMotion::Edge edge)
{
    return (edge == VKMotion::Edge::top || edge == VKMotion::Edge::bottom) ? view->height() : view->width();
}

// Adds only the animation and leaves layer->transform alone. Callers that want a new resting place
// must set it themselves, as scale() and lift() do. Adding under a key that belongs to another
// effect would mix the two, so each effect has its own.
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

// Animates "opacity", while fade() works on "alpha"; an entrance therefore leaves the lasting
// transparency set by fade() alone.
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

// Object names of the overlay children. working(), stopWorking() and shimmer() find earlier
// overlays by them, so a rename must reach both ends. success() and fly() only label theirs, and
// several can exist at once.
const QString workingName = QStringLiteral("vk.working");
const QString successName = QStringLiteral("vk.success");
const QString shimmerName = QStringLiteral("vk.shimmer");
const QString flyName = QStringLiteral("vk.fly");

// An outline, mark or light band drawn over a view; it takes no clicks. Its
// colours are read when it paints, so a change of appearance recolours it.
class Overlay : public QWidget {
public:
    enum class Shape { outline, trace, success, shimmer };
    Overlay(QWidget* view, Shape shape, const QString& name, double radius)
        : QWidget(view)
        , shape_(shape)
        , radius_(radius)
    {
        setObjectName(name);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The success mark is left out because success() gives it a fixed square in the middle of
        // the view.
        if (shape != Shape::success) {
            // Outlines and bands cover the whole view, whatever its size.
            setGeometry(view->rect());
            view->installEventFilter(this);
        }
    }
    // The animated value of `property` now, or `model` when this overlay has no layer. `model` is
    // thus what a still overlay paints.
    double progress(const QString& property, double model) const
    {
        const VKLayer* layer = VKLayer::existing(this);
        return layer ? layer->presentation(property, {model}).at(0) : model;
    }

protected:
    // Passes the event on after following the view's new size, so the view still receives its own
    // resize.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && watched == parentWidget())
            setGeometry(parentWidget()->rect());
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Made for the view underneath before a colour is resolved, and alive until the painting
        // is over.
        VK::Drawing drawing(parentWidget());
        switch (shape_) {
        case Shape::success:
            paintSuccess(p);
            return;
        case Shape::shimmer:
            paintShimmer(p);
            return;
        case Shape::outline:
        case Shape::trace:
            break;
        }
        QPainterPath outline;
        // Inset by 1 so that the 2 wide line, which reaches 1 to either side of its path, is not
        // cut off at the widget's edge.
        outline.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius_, radius_);
        if (shape_ == Shape::outline) {
            p.setPen(QPen(VK::accentSoft().resolved(), 1.5));
            p.drawPath(outline);
            return;
        }
        // A lit fifth of the outline runs around it; at rest the whole outline is lit.
        QPainterPath trace = outline;
        const VKLayer* layer = VKLayer::existing(this);
        if (layer && layer->has(QStringLiteral("trace"))) {
            const double phase = progress(QStringLiteral("phase"), 0);
            // working() lets the phase run past 1 for several laps, and only the fraction counts:
            // phase 2.35 lights the stretch from 0.35 to 0.55. The end is capped at the outline's
            // seam, so a start of 0.9 lights 0.9 to 1.0.
            const double start = phase - std::floor(phase);
            const double end = std::min(1.0, start + 0.2);
            trace = QPainterPath();
            // Steps of 0.004 make about 50 short segments out of a fifth of the outline, enough to
            // follow the rounded corners.
            for (double t = start; t <= end; t += 0.004) {
                const QPointF point = outline.pointAtPercent(std::min(t, 1.0));
                if (trace.elementCount() == 0)
                    trace.moveTo(point);
                else
                    trace.lineTo(point);
            }
        }
        // The wide, faint stroke goes first so that the narrow one lies on top of it as the bright
        // core.
        QColor glow = VK::accent().resolved();
        glow.setAlphaF(0.2f);
        p.setPen(QPen(glow, 6, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(trace);
        p.setPen(QPen(VK::accent().resolved(), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(trace);
    }

private:
    void paintSuccess(QPainter& p)
    {
        // Everything is measured from the width, which relies on success() making the mark square.
        const double s = width();
        const QColor ok = VK::ok().resolved();
        QColor wash = ok;
        wash.setAlphaF(0.14f);
        p.setPen(Qt::NoPen);
        p.setBrush(wash);
        p.drawEllipse(rect());
        QPainterPath tick;
        // Heights are given from the bottom edge and turned over here. For s = 100 the tick goes
        // through (30, 48), (44, 62) and (72, 34).
        tick.moveTo(0.30 * s, s - 0.52 * s);
        tick.lineTo(0.44 * s, s - 0.38 * s);
        tick.lineTo(0.72 * s, s - 0.66 * s);
        // Without an animation the model value 1 draws the whole tick. At 0 only the pale disc is
        // left, as a round-capped pen would otherwise leave a dot.
        const double end = std::clamp(progress(QStringLiteral("strokeEnd"), 1), 0.0, 1.0);
        if (end <= 0)
            return;
        QPainterPath drawn;
        const double length = tick.length() * end;
        drawn.moveTo(tick.pointAtPercent(0));
        // The visible part is retraced in half-pixel steps, so the pen appears to travel at the
        // animation's pace along both strokes.
        for (double d = 0; d <= length; d += 0.5)
            drawn.lineTo(tick.pointAtPercent(tick.percentAtLength(d)));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ok, 0.07 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(drawn);
    }

    // A band one view wide whose middle sits at "position.x" (in view widths).
    void paintShimmer(QPainter& p)
    {
        const double w = width();
        // For a view 200 wide, -0.5 puts the band from -200 to 0, just out of sight on the left,
        // and 1.5 puts it from 200 to 400, just out on the right. Without an animation nothing
        // shows.
        const double middle = progress(QStringLiteral("position.x"), -0.5) * w;
        QLinearGradient band(middle - w / 2, 0, middle + w / 2, 0);
        band.setColorAt(0, Qt::transparent);
        band.setColorAt(0.5, VK::hover().resolved());
        band.setColorAt(1, Qt::transparent);
        p.fillRect(QRectF(middle - w / 2, 0, w, height()).intersected(QRectF(rect())), band);
    }

    Shape shape_;
    double radius_;
};

// A picture of a view flying over its window along an arc.
class Ghost : public QWidget {
public:
    // Both frames are in the window's coordinates, since the ghost covers the whole window and
    // paints the picture where it should be. That size is taken once and does not follow the
    // window.
    Ghost(QWidget* window, QPixmap picture, QRectF from, QRectF to, double scale)
        : QWidget(window)
        , picture_(std::move(picture))
        , from_(from)
        , to_(to)
        , scale_(scale)
    {
        setObjectName(flyName);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(window->rect());
    }
    // The ghost's frame and opacity `p` of the way along.
    QRectF frameAt(double p) const
    {
        const QPointF a = from_.center(), b = to_.center();
        // The arc rises 60 above the higher of the two frames.
        const QPointF control((a.x() + b.x()) / 2, std::min(from_.top(), to_.top()) - 60);
        // A quadratic Bézier curve: halfway, the start and end centres weigh 0.25 each and the
        // control point 0.5. The curve is pulled towards the control point without reaching it.
        const double u = 1 - p;
        const QPointF at = u * u * a + 2 * u * p * control + p * p * b;
        // The size goes in a straight line from 1 to scale_: with scale_ 0.2, halfway is 0.6. Both
        // sides shrink alike, so the picture keeps its own proportions and the target's height
        // does not matter.
        const double s = 1 + (scale_ - 1) * p;
        const QSizeF size = from_.size() * s;
        return QRectF(at.x() - size.width() / 2, at.y() - size.height() / 2, size.width(), size.height());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const VKLayer* layer = VKLayer::existing(this);
        const double p = layer ? layer->presentation(QStringLiteral("progress"), {1.0}).at(0) : 1.0;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Fades from 1 to 0.2, not to nothing; the ghost's removal takes away the rest.
        painter.setOpacity(1 - 0.8 * p);
        const QRectF frame = frameAt(p);
        QPainterPath clip;
        // The corner radius of 10 shrinks with the picture. The lower bound of 1 keeps a view
        // without width from dividing by zero.
        const double s = frame.width() / std::max(1.0, from_.width());
        clip.addRoundedRect(frame, 10 * s, 10 * s);
        painter.setClipPath(clip);
        // The source rectangle is in the picture's own pixels, so a picture grabbed at a higher
        // pixel ratio is still drawn whole.
        painter.drawPixmap(frame, picture_, QRectF(picture_.rect()));
    }

private:
    QPixmap picture_;
    QRectF from_, to_;
    double scale_;
};

} // namespace

namespace VKMotion {

// A stored choice wins in both directions, so it can also allow motion on a desktop that has
// animations off. If neither source has an answer, things move.
bool isStill()
{
    if (const auto chosen = Defaults::standard().boolean(reduceMotionKey))
        return *chosen;
    const auto animations = DesktopAppearance::animationsEnabled();
    return animations && !*animations;
}

// Qt applies the leftmost factor first: move the point to the origin, scale, move back. About (50,
// 20) with s = 0.5, the point (70, 20) ends at (60, 20) and (50, 20) stays.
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
    // Read before the model changes, so that a press released halfway springs back from the size
    // on screen. lift() follows the same order.
    const QTransform current = layer->presentationTransform();
    layer->transform = target;
    layer->changed();
    if (!isStill())
        spring(layer, QStringLiteral("vk.scale"), current, target, 16, 340);
}

// When motion is off this still shows a press: scale() then jumps to 0.97 and, 120 ms later, back
// to full size.
void press(QWidget* view)
{
    if (!view)
        return;
    scale(view, 0.97);
    Clock::shared().after(120, view, [view] { scale(view, 1.0); });
}

// Shares layer->transform with scale(), so the later call replaces the resting transform of the
// earlier one. Switching off returns to the identity and drops a scale set before.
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

// The colour and both numbers are ignored. A call only turns off the shadow of a layer that
// already exists, including one given by floatView(), and creates no layer for a view without one.
void glow(QWidget* view, const QColor&, double, double)
{
    if (VKLayer* layer = VKLayer::existing(view)) {
        layer->shadow.opacity = 0;
        layer->changed();
    }
}

// Levels below 3 get the low, tight shadow, and 3 and above the deep, wide one. The corner radius
// set here is also read by working() for its outline.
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
    // The shadow follows the card's rounded corners, not its square bounds.
    if (const auto* card = qobject_cast<const VKCard*>(view))
        layer->cornerRadius = card->radius();
    else if (const auto* glass = qobject_cast<const VKGlassView*>(view))
        layer->cornerRadius = glass->radius();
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
    // The anchor is a fraction of the view: (1, 0) on a view 200 wide and 100 high grows it out of
    // its top right corner, (200, 0).
    const QPointF point(view->width() * anchor.x(), view->height() * anchor.y());
    spring(layer, QStringLiteral("vk.popIn"), scaleAbout(point, 0.94), QTransform(), 20, 360, delay, true);
    fadeIn(layer, QStringLiteral("vk.popInFade"), delay, true);
}

// `dy` counts upwards, so a positive one starts the view above its place. `rise` in stagger() goes
// the other way.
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
        // The delay comes from the place in the list: if the second view has no layer, the third
        // still begins at delay + 2 * step.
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

// Without a layer or with motion off, `done` runs before this returns and the view has not moved,
// so hiding it is up to the callback. Callers must be ready for both timings.
void slideOut(QWidget* view, Edge edge, std::function<void()> done)
{
    VKLayer* layer = VKLayer::of(view);
    if (!layer || isStill()) {
        if (done)
            done();
        return;
    }
    const QPointF end = edgeOffset(edge, edgeDistance(view, edge));
    // layer->transform is not changed, so taking "vk.slideOut" away puts the view back in its
    // place.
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
    // Has to be read before alpha is set, or a fade that interrupts another would start from the
    // new target.
    const double from = layer->presentationAlpha();
    layer->alpha = alpha;
    if (isStill() || duration <= 0) {
        // A fade still running would go on covering the new alpha, so it goes before the jump.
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
    // Removing first serves both switching off and starting afresh. There and back takes 1.8
    // seconds, and layer->opacity itself is never touched.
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
    // Grouping signs drop out, so "1,234.5" counts from 1234.5. An empty field, or text with two
    // points such as "1.2.3", is no number and counts from 0.
    bool ok = false;
    double start = kept.toDouble(&ok);
    if (!ok)
        start = 0;
    // One count per field: a newer count replaces a running one.
    delete field->findChild<QObject*>(QStringLiteral("vk.countUp"), Qt::FindDirectChildrenOnly);
    // Being a child of the field, the counter cannot outlive it. The ticks hold the field as a
    // plain pointer and rely on the counter as their context.
    auto* counter = new QObject(field);
    counter->setObjectName(QStringLiteral("vk.countUp"));
    const qint64 began = Clock::shared().elapsedMs();
    // A lambda cannot name itself, so it is handed itself as `self`, and each scheduled call
    // carries its own copy. Progress comes from the clock, not from the number of ticks, so late
    // ticks skip ahead instead of lengthening the count.
    auto tick = [field, counter, start, target, format, duration, began](auto& self) -> void {
        const double elapsed = double(Clock::shared().elapsedMs() - began) / 1000.0;
        const double p = duration > 0 ? std::min(elapsed / duration, 1.0) : 1.0;
        // Fast at first, slow at the end: halfway through the time 0.875 of the way is done, so a
        // count from 0 to 200 shows 175.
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
    // Begins and ends at 0 with shrinking swings, so the resting transform needs no change and
    // nothing has to be put back.
    a.values = {{0.0}, {-7.0}, {6.0}, {-4.0}, {3.0}, {0.0}};
    a.duration = 0.32;
    layer->add(QStringLiteral("vk.shake"), std::move(a));
}

} // namespace VKMotion

namespace VKMotion {

void working(QWidget* view, int times, std::optional<double> radius)
{
    if (!view)
        return;
    // Deleted at once, including outlines that stopWorking() is still fading; its guards cover
    // that. Without this, repeated calls would pile up outlines.
    for (QWidget* old : view->findChildren<QWidget*>(workingName, Qt::FindDirectChildrenOnly))
        delete old;
    const VKLayer* own = VKLayer::existing(view);
    // The layer's radius counts only above 14: 8 becomes 14, 20 stays 20. A radius passed in is
    // used as it is.
    const double r = radius.value_or(std::max(14.0, own ? own->cornerRadius : 0.0));
    auto* track = new Overlay(view, Overlay::Shape::outline, workingName, r);
    track->show();
    // Made after the track, so it lies above it.
    auto* runner = new Overlay(view, Overlay::Shape::trace, workingName, r);
    runner->show();
    if (isStill())
        return; // the whole outline, lit and unmoving
    VKAnimation run;
    run.property = QStringLiteral("phase");
    run.values = {{0.0}, {1.0}};
    run.duration = 1.8;
    if (times < 0) {
        run.repeatsForever = true;
    } else {
        // Three laps run the phase from 0 to 3 in 5.4 seconds, keeping the pace of 1.8 seconds a
        // lap.
        run.values = {{0.0}, {double(times)}};
        run.duration = 1.8 * times;
    }
    VKLayer::of(runner)->add(QStringLiteral("trace"), std::move(run));
    VKAnimation breathe;
    breathe.property = QStringLiteral("opacity");
    breathe.values = {{0.55}, {1.0}};
    breathe.duration = 0.9;
    breathe.autoreverses = true;
    // The track breathes without end even when `times` is limited, so the overlays stay until
    // stopWorking() or another working() removes them.
    breathe.repeatsForever = true;
    VKLayer::of(track)->add(QStringLiteral("breathe"), std::move(breathe));
}

void stopWorking(QWidget* view)
{
    if (!view)
        return;
    const auto outlines = view->findChildren<QWidget*>(workingName, Qt::FindDirectChildrenOnly);
    for (QWidget* outline : outlines) {
        // The fade ends later, and by then working() may have deleted this outline.
        QPointer<QWidget> guard(outline);
        VKLayer* layer = VKLayer::of(outline);
        // Without "trace" the runner paints its whole outline, so that is what fades away.
        layer->remove(QStringLiteral("trace"));
        layer->remove(QStringLiteral("breathe"));
        VKAnimation a;
        a.property = QStringLiteral("opacity");
        a.values = {{}, {0.0}};
        a.duration = isStill() ? 0 : 0.2;
        a.holdAtEnd = true; // stays invisible until it is gone
        a.done = [guard] {
            if (guard)
                guard->deleteLater();
        };
        layer->opacity = 0;
        if (a.duration <= 0) {
            layer->changed();
            // The animation is never added on this path, so its `done` will not run and the
            // removal has to be asked for here.
            guard->deleteLater();
            continue;
        }
        layer->add(QStringLiteral("out"), std::move(a));
    }
}

void success(QWidget* view, double size)
{
    if (!view)
        return;
    auto* mark = new Overlay(view, Overlay::Shape::success, successName, 0);
    const int s = qRound(size);
    // Placed once and not moved if the view changes size: a 48 mark in a 200 by 100 view sits at
    // (76, 26).
    mark->setGeometry((view->width() - s) / 2, (view->height() - s) / 2, s, s);
    mark->show();
    QPointer<QWidget> guard(mark);
    auto removal = [guard] {
        if (guard)
            guard->deleteLater();
    };
    if (isStill()) {
        // With no animation the mark shows complete, and it simply stands for 1.2 seconds.
        Clock::shared().after(1200, mark, removal);
        return;
    }
    VKLayer* layer = VKLayer::of(mark);
    const QPointF middle(s / 2.0, s / 2.0);
    spring(layer, QStringLiteral("pop"), scaleAbout(middle, 0.4), QTransform(), 12, 300);
    VKAnimation draw;
    draw.property = QStringLiteral("strokeEnd");
    draw.values = {{0.0}, {1.0}};
    draw.duration = 0.32;
    draw.delay = 0.12;
    draw.fillBackwards = true;
    draw.timing = VKTiming::bezier(0.2, 0.8, 0.2, 1.0);
    layer->add(QStringLiteral("draw"), std::move(draw));
    VKAnimation out;
    out.property = QStringLiteral("opacity");
    out.values = {{1.0}, {0.0}};
    out.duration = 0.28;
    out.delay = 1.1;
    out.holdAtEnd = true;
    layer->add(QStringLiteral("out"), std::move(out));
    // The fade out ends at 1.1 + 0.28 = 1.38 seconds. holdAtEnd keeps the mark invisible until
    // this removal at 1.5, so a longer fade or delay needs a later removal too.
    Clock::shared().after(1500, mark, removal);
}

void shimmer(QWidget* view, bool on)
{
    if (!view)
        return;
    // Comes before the early return, so switching off and restarting both begin by clearing the
    // old band.
    for (QWidget* old : view->findChildren<QWidget*>(shimmerName, Qt::FindDirectChildrenOnly))
        delete old;
    if (!on || isStill())
        return;
    auto* band = new Overlay(view, Overlay::Shape::shimmer, shimmerName, 0);
    band->show();
    band->raise();
    VKAnimation a;
    a.property = QStringLiteral("position.x");
    a.values = {{-0.5}, {1.5}};
    a.duration = 1.3;
    a.repeatsForever = true;
    VKLayer::of(band)->add(QStringLiteral("shimmer"), std::move(a));
}

void shimmerText(QWidget* field, bool on)
{
    VKLayer* layer = VKLayer::of(field);
    if (!layer)
        return;
    // The mask is switched off first, so that stopping, or starting with motion off, leaves the
    // text plain. It comes back only together with the sweep that moves it.
    layer->sweepMask = false;
    layer->remove(QStringLiteral("vk.shimmerText"));
    layer->changed();
    if (!on || isStill())
        return;
    layer->sweepMask = true;
    VKAnimation a;
    a.property = QStringLiteral("mask.x");
    a.values = {{-0.5}, {1.5}};
    a.duration = 1.6;
    a.repeatsForever = true;
    layer->add(QStringLiteral("vk.shimmerText"), std::move(a));
}

double flyScale(double startWidth, double targetWidth)
{
    // A start of 1 or less is taken as 1 wide, which avoids dividing by zero. From 200 to 50 gives
    // 0.25; from 500 to 10 would give 0.02 and is held at 0.08.
    return std::max(0.08, startWidth <= 1 ? targetWidth : targetWidth / startWidth);
}

// `target` is in the window's coordinates, and the window must be an ancestor of the view for
// mapTo() to work. Only a picture flies: the view stays as it is, and nothing reports the landing.
void fly(QWidget* view, const QRectF& target, QWidget* window)
{
    if (!view || !window || isStill())
        return;
    const QPixmap picture = view->grab();
    if (picture.isNull())
        return;
    const QRectF start(view->mapTo(window, QPoint(0, 0)), QSizeF(view->size()));
    auto* ghost = new Ghost(window, picture, start, target, flyScale(start.width(), target.width()));
    ghost->show();
    ghost->raise();
    VKAnimation a;
    a.property = QStringLiteral("progress");
    a.values = {{0.0}, {1.0}};
    a.duration = 0.55;
    a.timing = VKTiming::bezier(0.5, 0.0, 0.2, 1.0);
    a.holdAtEnd = true;
    VKLayer::of(ghost)->add(QStringLiteral("fly"), std::move(a));
    QPointer<QWidget> guard(ghost);
    // The flight takes 550 ms and the ghost goes at 600; holdAtEnd covers the 50 ms between.
    Clock::shared().after(600, ghost, [guard] {
        if (guard)
            guard->deleteLater();
    });
}

} // namespace VKMotion

namespace VKMotion {


void fadeBackground(QWidget* view, const std::optional<QColor>& color, double duration)
{
    VKLayer* layer = VKLayer::of(view);
    if (!layer)
        return;
    VKAnimation a;
    a.property = QStringLiteral("backgroundColor");
    // Taken from the screen before backgroundColor changes below, so a fade can take over from one
    // still running.
    a.values = {VKLayer::values(layer->presentationBackground()), VKLayer::values(color)};
    // A colour fading from or to none keeps its hue while its alpha moves.
    if (!layer->presentationBackground() && color)
        a.values.front() = {color->redF(), color->greenF(), color->blueF(), 0};
    // From opaque red to none, the last key frame is (1, 0, 0, 0): red thins out instead of
    // darkening on the way.
    if (layer->presentationBackground() && !color) {
        const QColor from = *layer->presentationBackground();
        a.values.back() = {from.redF(), from.greenF(), from.blueF(), 0};
    }
    a.duration = isStill() ? 0 : duration;
    layer->backgroundColor = color;
    if (a.duration <= 0) {
        layer->remove(QStringLiteral("vk.fadeBackground"));
        layer->changed();
        return;
    }
    layer->add(QStringLiteral("vk.fadeBackground"), std::move(a));
}

void flash(QWidget* view, const QColor& color)
{
    if (isStill())
        return;
    VKLayer* layer = VKLayer::existing(view);
    if (!layer)
        return;
    VKAnimation a;
    a.property = QStringLiteral("borderColor");
    const auto own = layer->borderColor;
    // The flash ends in the layer's own border colour or, without one, in the flash colour at
    // alpha 0. borderColor itself is not changed, so nothing needs restoring.
    a.values = {VKLayer::values(color), own ? VKLayer::values(own)
                                            : std::vector<double> {color.redF(), color.greenF(), color.blueF(), 0}};
    a.duration = 1.1;
    layer->add(QStringLiteral("vk.flash"), std::move(a));
}

// Goes through the whole widget tree below `root`. watchWindows() calls it again whenever a window
// regains focus, so ButtonLife::attach() has to cope with a button it has already met.
void enlivenButtons(QWidget* root)
{
    if (!root)
        return;
    // Plain push buttons only: the kit's own buttons paint their hover themselves.
    if (auto* button = qobject_cast<QPushButton*>(root); button && !button->isFlat())
        ButtonLife::attach(button);
    for (QObject* child : root->children())
        if (auto* widget = qobject_cast<QWidget*>(child))
            enlivenButtons(widget);
}

// Needs the application object to exist, otherwise it does nothing. Each call adds another
// connection, so one call is enough.
void watchWindows()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    // Buttons created after their window took the focus are picked up the next time it does. The
    // window is null when the focus leaves the program.
    QObject::connect(app, &QGuiApplication::focusWindowChanged, app, [](QWindow* window) {
        if (!window)
            return;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowHandle() == window)
                enlivenButtons(top);
    });
}

} // namespace VKMotion
