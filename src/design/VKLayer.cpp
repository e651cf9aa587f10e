/*
 * Animates a widget's transform, opacity, colours, border and sweeping mask, and paints the widget
 * with the values of the moment. add() stores an animation and asks for a frame; tick() then drops
 * finished ones, repaints through changed(), schedules another frame while something is
 * unfinished, and runs callbacks last. No animated value is stored per frame: the presentation
 * methods work it out from the clock when called, by way of top(), valueOf() and progress(). The
 * effect's draw() reads those same methods. When just endless animations remain and the window
 * cannot be seen, the chain of frames stops, and eventFilter() restarts it.
 */
#include "design/VKLayer.h"

#include "core/Clock.h"

#include <QBackingStore>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <map>

namespace {

// Values are computed from elapsed time, so changing this gap alters smoothness, not speed.
constexpr qint64 frameMs = 16;
// The constructor gives the layer this object name and existing() searches by it, so both must use
// the same one.
const char* layerName = "vk.layer";

// x(t) of a cubic Bézier from (0,0) to (1,1); solved for t by Newton then bisection.
double bezierAt(const QPointF& c1, const QPointF& c2, double x)
{
    // One coordinate of the curve at parameter t. The end points 0 and 1 are built in, so a and b
    // are just the two control values.
    auto coord = [](double a, double b, double t) {
        const double u = 1 - t;
        return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
    };
    auto slope = [](double a, double b, double t) {
        const double u = 1 - t;
        return 3 * u * u * a + 6 * u * t * (b - a) + 3 * t * t * (1 - b);
    };
    double t = x;
    // For ease-in-out at x = 0.5, t starts at 0.5, where the curve's x is 0.1575 + 0.2175 + 0.125
    // = 0.5, so the first pass already returns y = 0.5.
    for (int i = 0; i < 8; ++i) {
        const double error = coord(c1.x(), c2.x(), t) - x;
        const double d = slope(c1.x(), c2.x(), t);
        if (std::abs(error) < 1e-6)
            return coord(c1.y(), c2.y(), t);
        // A nearly flat slope would throw the next Newton step far away, so the search is left to
        // the bisection below.
        if (std::abs(d) < 1e-6)
            break;
        t -= error / d;
    }
    // Halving the range relies on the curve's x growing with t, which holds while both control
    // points have x between 0 and 1.
    double lo = 0, hi = 1;
    t = x;
    for (int i = 0; i < 40; ++i) {
        const double v = coord(c1.x(), c2.x(), t);
        if (std::abs(v - x) < 1e-7)
            break;
        (v < x ? lo : hi) = t;
        t = (lo + hi) / 2;
    }
    return coord(c1.y(), c2.y(), t);
}

// Missing numbers count as 0. This lets a four-number colour blend with the five-number "no
// colour": halfway from none to opaque red gives (0.5, 0, 0, 0.5, 0.5), whose fifth number has
// dropped below 1, so colorOf() takes it as a real colour.
std::vector<double> lerp(const std::vector<double>& a, const std::vector<double>& b, double p)
{
    std::vector<double> out(std::max(a.size(), b.size()), 0.0);
    for (size_t i = 0; i < out.size(); ++i) {
        const double x = i < a.size() ? a[i] : 0;
        const double y = i < b.size() ? b[i] : 0;
        out[i] = x + (y - x) * p;
    }
    return out;
}

} // namespace

double VKTiming::progress(double fraction, double seconds) const
{
    switch (kind) {
    case Kind::linear:
        return fraction;
    case Kind::easeInEaseOut:
    case Kind::bezier:
        return bezierAt(c1, c2, std::clamp(fraction, 0.0, 1.0));
    case Kind::spring:
        // A spring follows real seconds rather than the fraction, so a given duration cuts it off
        // instead of stretching it. At the end it is pinned to exactly 1, which removes the small
        // remaining displacement.
        return fraction >= 1 ? 1 : VKSpring::position(damping, stiffness, seconds);
    }
    return fraction;
}

namespace VKSpring {

double position(double damping, double stiffness, double t)
{
    // Without stiffness there is no frequency to divide by below, so the spring counts as already
    // at its target.
    if (stiffness <= 0)
        return 1;
    // Natural frequency and damping ratio for mass 1. Damping 20 with stiffness 100 gives w0 = 10
    // and zeta = 1, the critical case; less damping swings past the target, more creeps towards
    // it.
    const double w0 = std::sqrt(stiffness);
    const double zeta = damping / (2 * w0);
    double rest; // displacement from the target, starting at 1 with no velocity
    if (zeta < 1) {
        const double wd = w0 * std::sqrt(1 - zeta * zeta);
        rest = std::exp(-zeta * w0 * t) * (std::cos(wd * t) + zeta * w0 / wd * std::sin(wd * t));
    } else if (zeta == 1) {
        rest = std::exp(-w0 * t) * (1 + w0 * t);
    } else {
        const double root = std::sqrt(zeta * zeta - 1);
        // Both rates are negative, so both terms die out. At t = 0 the quotient below is (r2 - r1)
        // / (r2 - r1) = 1, matching the starting displacement of the other two branches.
        const double r1 = -w0 * (zeta - root);
        const double r2 = -w0 * (zeta + root);
        rest = (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r2 - r1);
    }
    return 1 - rest;
}

double settlingDuration(double damping, double stiffness)
{
    // The scan below takes about twenty thousand steps, so its result is kept for each damping and
    // stiffness pair.
    static std::map<std::pair<double, double>, double> cache;
    const auto key = std::make_pair(damping, stiffness);
    if (const auto found = cache.find(key); found != cache.end())
        return found->second;
    double last = 0;
    // Looks for the last moment outside the tolerance rather than the first inside it, because a
    // swinging spring crosses its target several times before it stays there. Damping 20 with
    // stiffness 100 settles at about 0.92 s; a spring still moving after 20 s is given about 20 s.
    for (double t = 0; t <= 20; t += 0.001)
        if (std::abs(1 - position(damping, stiffness, t)) > 0.001)
            last = t;
    const double settled = last + 0.001;
    cache[key] = settled;
    return settled;
}

} // namespace VKSpring

// The layer is a QObject child of its widget, so the widget deletes it, and existing() can find it
// there.
VKLayer::VKLayer(QWidget* widget)
    : QObject(widget)
    , widget_(widget)
{
    setObjectName(QString::fromLatin1(layerName));
    // A widget shown again (itself or any of its ancestors) hears Show.
    widget->installEventFilter(this);
}

// True when frames may stop: there is no widget, or the unfinished animations all repeat forever
// and the window is not exposed. Held animations that have ended do not count, and one still
// waiting out its delay counts as unfinished.
bool VKLayer::canPause(qint64 now) const
{
    if (!widget_)
        return true;
    bool endless = false;
    for (const Running& r : running_) {
        if (isOver(r, now))
            continue;
        if (!r.animation.repeatsForever)
            return false; // its end (and what runs then) must come on time
        endless = true;
    }
    // With nothing unfinished there is nothing to pause, and pausing would only set up a needless
    // wait for a show event.
    if (!endless)
        return false;
    const QWidget* top = widget_->window();
    const QWindow* handle = top ? top->windowHandle() : nullptr;
    const bool onScreen = widget_->isVisible() && handle && handle->isVisible() && handle->isExposed()
        && !(handle->windowStates() & Qt::WindowMinimized);
    return !onScreen;
}

// Moves the event filter to the window's current native handle, which may not exist yet and
// differs once the widget sits in another window. schedule() calls this at the moment of pausing,
// so the expose that should wake the layer is heard.
void VKLayer::watchWindow()
{
    QWidget* top = widget_ ? widget_->window() : nullptr;
    QWindow* handle = top ? top->windowHandle() : nullptr;
    if (handle == watched_)
        return;
    if (watched_)
        watched_->removeEventFilter(this);
    watched_ = handle;
    if (handle)
        handle->installEventFilter(this);
}

bool VKLayer::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        // A window carries no effect: a view given its alpha or transform
        // before it had a parent takes its effect once it is placed.
        if (watched == widget_)
            syncEffect();
        break;
    case QEvent::Show:
    case QEvent::Expose:
    case QEvent::WindowStateChange:
        if (paused_) {
            // Looked at after the window has taken the change in.
            QMetaObject::invokeMethod(this, [this] {
                // One reappearance can send several of these events and so queue several calls;
                // the first clears the flag and the others find nothing to do. If the window is
                // still not visible, tick() reaches schedule(), which pauses again.
                if (!paused_)
                    return;
                paused_ = false;
                tick();
            }, Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

VKLayer* VKLayer::existing(const QWidget* widget)
{
    if (!widget)
        return nullptr;
    // Searches direct children only, so the layer of a nested widget is not taken for this one's.
    return widget->findChild<VKLayer*>(QString::fromLatin1(layerName), Qt::FindDirectChildrenOnly);
}

VKLayer* VKLayer::of(QWidget* widget)
{
    if (!widget)
        return nullptr;
    if (VKLayer* layer = existing(widget))
        return layer;
    return new VKLayer(widget);
}

bool VKLayer::isPlain() const
{
    const auto border = presentationBorder();
    // The border is compared with its model as well, so one being animated counts even at width 0.
    // draw() applies the same test, and the two have to agree, or the effect would be missing when
    // there is something to paint.
    return !sweepMask && presentationTransform().isIdentity() && presentationOpacity() >= 1 && !presentationBackground()
        && !(border && (borderWidth > 0 || border != borderColor)) && !(shadow.opacity > 0 && shadow.color.alpha() > 0);
}

void VKLayer::syncEffect()
{
    if (!widget_ || widget_->isWindow())
        return;
    // An effect that moves or fades the widget renders it offscreen on every
    // paint, so it is there only while something animates or the widget shows
    // more than itself.
    QGraphicsEffect* effect = widget_->graphicsEffect();
    // An effect of another class is left in place: it is not removed here, and ours is not
    // installed over it, since setGraphicsEffect() deletes the effect it replaces.
    const bool ours = qobject_cast<VKLayerEffect*>(effect) != nullptr;
    // Properties the widget draws itself (a phase, a stroke's end) need no effect.
    static const QStringList drawnByTheEffect {QStringLiteral("transform"), QStringLiteral("transform.translation.x"),
        QStringLiteral("opacity"), QStringLiteral("alpha"), QStringLiteral("backgroundColor"), QStringLiteral("borderColor"),
        QStringLiteral("mask.x")};
    // Entries held after their end are still in running_, so they keep the effect installed until
    // they are removed.
    const bool animates = std::any_of(running_.begin(), running_.end(),
        [](const Running& r) { return drawnByTheEffect.contains(r.animation.property); });
    const bool needed = animates || !isPlain();
    if (needed && !effect)
        widget_->setGraphicsEffect(new VKLayerEffect(this));
    else if (!needed && ours)
        widget_->setGraphicsEffect(nullptr);
}

void VKLayer::changed()
{
    if (!widget_)
        return;
    // A top-level widget gets no effect, so of the layer's values only the opacity reaches it,
    // through the window system.
    if (widget_->isWindow()) {
        widget_->setWindowOpacity(presentationOpacity());
        return;
    }
    syncEffect();
    if (QGraphicsEffect* effect = widget_->graphicsEffect())
        effect->update();
    // Needed for colours and other properties the widget paints itself, where no effect may be
    // installed.
    widget_->update();
}

void VKLayer::add(const QString& key, VKAnimation animation)
{
    // The old animation under this key goes first, and its done callback runs here, before the new
    // one is stored.
    remove(key);
    const qint64 now = Clock::shared().elapsedMs();
    Running r;
    r.key = key;
    // Seconds become clock milliseconds: a delay of 0.25 begins at now + 250.
    r.begin = now + qint64(std::llround(animation.delay * 1000));
    r.duration = animation.duration;
    // A spring without a duration gets its settling time, so isOver() and the progress fraction
    // have a real length to work with.
    if (animation.timing.kind == VKTiming::Kind::spring && r.duration <= 0)
        r.duration = VKSpring::settlingDuration(animation.timing.damping, animation.timing.stiffness);
    // Opacity on screen already includes alpha, so alpha is divided out again: 0.4 shown with
    // alpha 0.8 gives 0.5. The small floor avoids dividing by zero. A property not named here has
    // no known current value and copies its last value, so with two values it stands still.
    if (!animation.values.empty() && animation.values.front().empty()) {
        // Start from what is on screen, so an interrupted motion does not jump.
        if (animation.property == QLatin1String("transform"))
            animation.values.front() = values(presentationTransform());
        else if (animation.property == QLatin1String("opacity"))
            animation.values.front() = {presentationOpacity() / std::max(presentationAlpha(), 1e-9)};
        else if (animation.property == QLatin1String("alpha"))
            animation.values.front() = {presentationAlpha()};
        else if (animation.property == QLatin1String("backgroundColor"))
            animation.values.front() = values(presentationBackground());
        else if (animation.property == QLatin1String("borderColor"))
            animation.values.front() = values(presentationBorder());
        else
            animation.values.front() = animation.values.back();
    }
    r.animation = std::move(animation);
    // Rising numbers let top() prefer the latest animation when several keys drive the same
    // property.
    r.order = ++order_;
    running_.push_back(std::move(r));
    changed();
    schedule();
}

void VKLayer::remove(const QString& key)
{
    for (auto it = running_.begin(); it != running_.end(); ++it) {
        if (it->key != key)
            continue;
        // Taken out of the list before changed() and done run, so the repaint no longer sees it
        // and the callback may itself add or remove animations. The iterator is not used after
        // that, which is why the method returns at once. An animation held after its end has
        // already reported, so ended keeps done from running twice.
        Running gone = std::move(*it);
        running_.erase(it);
        changed();
        if (!gone.ended && gone.animation.done)
            gone.animation.done();
        return;
    }
}

bool VKLayer::has(const QString& key) const
{
    return std::any_of(running_.begin(), running_.end(), [&](const Running& r) { return r.key == key; });
}

std::optional<VKAnimation> VKLayer::animation(const QString& key) const
{
    for (const Running& r : running_)
        if (r.key == key)
            return r.animation;
    return std::nullopt;
}

QStringList VKLayer::keys() const
{
    QStringList out;
    for (const Running& r : running_)
        out << r.key;
    return out;
}

std::optional<qint64> VKLayer::beginTime(const QString& key) const
{
    for (const Running& r : running_)
        if (r.key == key)
            return r.begin;
    return std::nullopt;
}

bool VKLayer::isOver(const Running& r, qint64 now) const
{
    if (r.animation.repeatsForever)
        return false;
    // Autoreversing doubles the length: 0.25 s there and back is over at 0.5 s. During a delay the
    // elapsed time is negative, so the animation is not over.
    const double total = r.duration * (r.animation.autoreverses ? 2 : 1);
    return double(now - r.begin) / 1000.0 >= total;
}

// An empty result means the animation has no say at this moment, and top() then falls back to an
// older one or presentation() to the model.
std::optional<std::vector<double>> VKLayer::valueOf(const Running& r, qint64 now) const
{
    const auto& frames = r.animation.values;
    if (frames.empty())
        return std::nullopt;
    const double local = double(now - r.begin) / 1000.0;
    if (local < 0)
        return r.animation.fillBackwards ? std::optional(frames.front()) : std::nullopt;
    // After a return trip the resting place is the first value, not the last.
    if (isOver(r, now))
        return r.animation.holdAtEnd ? std::optional(r.animation.autoreverses ? frames.front() : frames.back())
                                     : std::nullopt;
    double t = local;
    // Only an endless animation gets here with no duration, as any other would be over by now.
    // Returning early avoids a division by zero in the lines below.
    if (r.duration <= 0)
        return frames.back();
    const double cycle = r.duration * (r.animation.autoreverses ? 2 : 1);
    t = std::fmod(t, cycle);
    // Folds the second half back: with a duration of 1 s, 1.25 s into the cycle reads as 0.75 s.
    if (r.animation.autoreverses && t > r.duration)
        t = cycle - t;
    const double p = r.animation.timing.progress(t / r.duration, t);
    if (frames.size() == 1)
        return frames.front();
    // Progress is not clamped for two values, so a spring can overshoot its target.
    if (frames.size() == 2)
        return lerp(frames[0], frames[1], p);
    // Timing covers the whole run, not each segment. With four frames, progress 0.5 scales to 1.5,
    // halfway between frames 1 and 2. Progress 1 scales to 3, and the index is held at 2 so that
    // frame 3 is reached with weight 1 instead of reading past the end.
    const double scaled = std::clamp(p, 0.0, 1.0) * double(frames.size() - 1);
    const size_t i = std::min(size_t(scaled), frames.size() - 2);
    return lerp(frames[i], frames[i + 1], scaled - double(i));
}

// Picks the newest animation of the property that has a value now, so one still waiting without
// fillBackwards does not hide an older one. The value is left untouched when the result is null.
const VKLayer::Running* VKLayer::top(const QString& property, qint64 now, std::vector<double>* value) const
{
    const Running* best = nullptr;
    for (const Running& r : running_) {
        if (r.animation.property != property || (best && best->order > r.order))
            continue;
        if (auto v = valueOf(r, now)) {
            best = &r;
            *value = std::move(*v);
        }
    }
    return best;
}

std::vector<double> VKLayer::presentation(const QString& property, const std::vector<double>& model) const
{
    std::vector<double> v;
    return top(property, Clock::shared().elapsedMs(), &v) ? v : model;
}

QTransform VKLayer::presentationTransform() const
{
    QTransform t = transformOf(presentation(QStringLiteral("transform"), values(transform)));
    const auto shift = presentation(QStringLiteral("transform.translation.x"), {0.0});
    // Multiplied on the right, the shift applies after the transform and is not scaled by it: with
    // scale 2 and shift 10, x = 5 lands at 20.
    if (!shift.empty() && shift[0] != 0)
        t = t * QTransform::fromTranslate(shift[0], 0);
    return t;
}

double VKLayer::presentationAlpha() const { return presentation(QStringLiteral("alpha"), {alpha}).at(0); }

double VKLayer::presentationOpacity() const
{
    return presentation(QStringLiteral("opacity"), {opacity}).at(0) * presentationAlpha();
}

std::optional<QColor> VKLayer::presentationBackground() const
{
    return colorOf(presentation(QStringLiteral("backgroundColor"), values(backgroundColor)));
}

std::optional<QColor> VKLayer::presentationBorder() const
{
    return colorOf(presentation(QStringLiteral("borderColor"), values(borderColor)));
}

void VKLayer::tweenColor(QWidget* widget, const QString& key, const QColor& from, const QColor& to, double seconds)
{
    VKLayer* layer = of(widget);
    if (!layer)
        return;
    // With nothing to animate, a running tween is dropped too, so presentedColor() returns the
    // model colour at once.
    if (seconds <= 0 || from == to) {
        layer->remove(key);
        return;
    }
    VKAnimation a;
    // The key doubles as the property name, which is how presentedColor() finds the value with the
    // key alone.
    a.property = key;
    a.values = {values(std::optional<QColor>(from)), values(std::optional<QColor>(to))};
    a.duration = seconds;
    a.timing = VKTiming::easeInEaseOut();
    layer->add(key, std::move(a));
}

QColor VKLayer::presentedColor(const QWidget* widget, const QString& key, const QColor& model)
{
    // Uses existing() rather than of(), so asking for a colour while painting does not create a
    // layer.
    const VKLayer* layer = existing(widget);
    if (!layer || !layer->has(key))
        return model;
    return colorOf(layer->presentation(key, values(std::optional<QColor>(model)))).value_or(QColor(Qt::transparent));
}

std::vector<double> VKLayer::values(const QTransform& t) { return {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()}; }

QTransform VKLayer::transformOf(const std::vector<double>& v)
{
    if (v.size() < 6)
        return {};
    return QTransform(v[0], v[1], v[2], v[3], v[4], v[5]);
}

std::vector<double> VKLayer::values(const std::optional<QColor>& c)
{
    if (!c || !c->isValid())
        return {0, 0, 0, 0, 1}; // the fifth number marks "no colour"
    return {c->redF(), c->greenF(), c->blueF(), c->alphaF()};
}

std::optional<QColor> VKLayer::colorOf(const std::vector<double>& v)
{
    // "No colour" needs both a full marker and zero alpha. A blend on its way to or from it has a
    // smaller marker and still counts as a colour.
    if (v.size() < 4 || (v.size() >= 5 && v[4] >= 1 && v[3] <= 0))
        return std::nullopt;
    // A spring can overshoot, so a component such as 1.05 is brought back to 1.
    auto clamp = [](double x) { return float(std::clamp(x, 0.0, 1.0)); };
    return QColor::fromRgbF(clamp(v[0]), clamp(v[1]), clamp(v[2]), clamp(v[3]));
}

void VKLayer::schedule()
{
    // At most one frame is pending, however many animations are added meanwhile.
    if (scheduled_)
        return;
    if (canPause(Clock::shared().elapsedMs())) {
        // No frame is requested from here on; eventFilter() reads this flag and resumes when the
        // window shows again.
        paused_ = true;
        watchWindow();
        return;
    }
    paused_ = false;
    scheduled_ = true;
    Clock::shared().after(frameMs, this, [this] {
        // Cleared before tick(), which could not request the following frame otherwise.
        scheduled_ = false;
        tick();
    });
}

void VKLayer::tick()
{
    const qint64 now = Clock::shared().elapsedMs();
    // Callbacks are gathered and run after the loop, because they may add or remove animations and
    // so change the list being walked.
    std::vector<std::function<void()>> finished;
    bool live = false;
    for (auto it = running_.begin(); it != running_.end();) {
        if (!isOver(*it, now)) {
            live = true;
            ++it;
            continue;
        }
        if (!it->ended && it->animation.done)
            finished.push_back(it->animation.done);
        // A held animation stays in the list but reports only once, and as it is over it does not
        // keep frames coming.
        it->ended = true;
        if (it->animation.holdAtEnd)
            ++it;
        else
            it = running_.erase(it);
    }
    changed();
    if (live)
        schedule();
    for (auto& done : finished)
        done();
}

VKLayerEffect::VKLayerEffect(VKLayer* layer)
    : QGraphicsEffect(layer->widget())
    , layer_(layer)
{
}

QRectF VKLayerEffect::boundingRectFor(const QRectF& rect) const
{
    if (!layer_)
        return rect;
    // A 100 wide rectangle moved 20 to the right gives a union 120 wide; the shadow then extends
    // it by its offset and radius.
    QRectF out = rect.united(layer_->presentationTransform().mapRect(rect));
    const auto& s = layer_->shadow;
    if (s.opacity > 0 && s.color.alpha() > 0)
        out = out.united(rect.translated(s.offset).adjusted(-s.radius, -s.radius, s.radius, s.radius));
    return out;
}

QImage VKLayerEffect::swept(const QPixmap& pixmap, QPoint offset, double width) const
{
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The centre is turned into the picture's own coordinates by taking off its offset. With width
    // 200, no offset and mask.x at 0.5, the gradient runs from -200 to 400, and its bright band
    // from 40 to 160 peaks at 100.
    const double centre = layer_->presentation(QStringLiteral("mask.x"), {0.5}).at(0) * width - offset.x();
    // The mask is three widths wide; its bright band is its middle tenth either side.
    QLinearGradient mask(centre - 1.5 * width, 0, centre + 1.5 * width, 0);
    mask.setColorAt(0.4, QColor::fromRgbF(1, 1, 1, 0.45f));
    mask.setColorAt(0.5, Qt::white);
    mask.setColorAt(0.6, QColor::fromRgbF(1, 1, 1, 0.45f));
    QPainter p(&image);
    // Keeps the picture's pixels and multiplies them by the mask's alpha, so the white of the
    // gradient is never seen. Beyond the outer stops the gradient continues at 0.45.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    // The painter works in logical units on a high-density image, so the pixel size is divided by
    // the ratio.
    p.fillRect(QRectF(QPointF(0, 0), QSizeF(image.size()) / image.devicePixelRatio()), mask);
    return image;
}

// The picture keeps a pixel ratio of 1, so whoever draws it divides its size by pixelRatio, as
// drawUnder() does.
QImage VKLayer::shadowPicture(const QRectF& bounds, double corner, const Shadow& shadow, double pixelRatio)
{
    // The picture reaches one point past the widest outline, for its soft edge.
    const QRectF at = bounds.translated(shadow.offset);
    const QRectF spread = at.adjusted(-shadow.radius - 1, -shadow.radius - 1, shadow.radius + 1, shadow.radius + 1);
    // At least one pixel each way, as an image of zero size would be null and could not be painted
    // on.
    QImage picture(std::max(1, int(std::ceil(spread.width() * pixelRatio))), std::max(1, int(std::ceil(spread.height() * pixelRatio))),
        QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(pixelRatio, pixelRatio);
    p.translate(-spread.topLeft());
    // A soft shadow from stacked outlines of one faint colour, from half the
    // blur inside the edge to a whole blur outside it: their overlap fades
    // evenly from the full shade under the card to nothing, with no hard rim
    // where the offset shows below the card.
    const int steps = std::max(6, int(shadow.radius));
    QColor c = shadow.color;
    // Each outline carries a small share of the shade. Black at opacity 0.3 with radius 10 gives
    // 10 steps of alpha 0.036, which together reach about 0.31 where all overlap.
    c.setAlphaF(float(std::min(1.0, shadow.color.alphaF() * shadow.opacity * 1.2 / steps)));
    for (int i = steps; i >= 1; --i) {
        // For radius 10 this runs from 10 outside the edge down to -3.5, where a negative value
        // shrinks the outline. The corner radius follows it and stops at 0.
        const double grow = -shadow.radius / 2 + 1.5 * shadow.radius * double(i) / steps;
        QPainterPath outline;
        const double round = std::max(0.0, corner + grow);
        outline.addRoundedRect(at.adjusted(-grow, -grow, grow, grow), round, round);
        p.fillPath(outline, c);
    }
    p.end();
    return picture;
}

QPointF VKLayer::shadowOrigin(const QRectF& bounds, const Shadow& shadow)
{
    // Must match the top-left of the spread in shadowPicture(), including the extra point. Bounds
    // at (0, 0) with offset (0, 4) and radius 10 give (-11, -7).
    return bounds.translated(shadow.offset).topLeft() - QPointF(shadow.radius + 1, shadow.radius + 1);
}

const QImage& VKLayerEffect::shadowFor(const QRectF& bounds, double pixelRatio)
{
    const auto& shadow = layer_->shadow;
    const double corner = layer_->cornerRadius;
    // Holds what the picture depends on; a new input to shadowPicture() has to be added here, or
    // an outdated picture would be reused. The position of the bounds is left out because it does
    // not change the pixels, so a moved widget keeps its picture.
    const ShadowKey key {bounds.width(), bounds.height(), shadow.radius, shadow.opacity, shadow.color.rgba(), corner, pixelRatio,
        shadow.offset.x(), shadow.offset.y()};
    if (key == shadowKey_ && !shadow_.isNull())
        return shadow_;
    shadowKey_ = key;
    shadow_ = VKLayer::shadowPicture(bounds, corner, shadow, pixelRatio);
    return shadow_;
}

namespace {

// An effect paints with a painter of its own on the window's device, which
// cannot be taken while the painter of an effect around it is still open there.
bool holdsAnotherEffect(const QWidget* widget)
{
    // Searches the whole visible subtree. Hidden children and separate windows are skipped, as
    // they take no part in this paint.
    for (const QObject* child : widget->children()) {
        const auto* inner = qobject_cast<const QWidget*>(child);
        if (!inner || inner->isWindow() || inner->isHidden())
            continue;
        const QGraphicsEffect* effect = inner->graphicsEffect();
        if ((effect && effect->isEnabled()) || holdsAnotherEffect(inner))
            return true;
    }
    return false;
}

bool onTheWindow(const QWidget* widget, const QPainter* painter)
{
    const QWidget* top = widget ? widget->window() : nullptr;
    QBackingStore* store = top ? top->backingStore() : nullptr;
    return store && painter->device() == store->paintDevice();
}

} // namespace

bool VKLayerEffect::paintsTheWindow(const QPainter* painter) const
{
    // Only the window's own paint may take the widget straight: a widget
    // rendered on its own (a grab) paints its window background over whatever
    // the effect put under it, and a picture of a parent has its own device.
    // A widget holding another effect goes through its picture too.
    const QWidget* widget = layer_ ? layer_->widget() : nullptr;
    return onTheWindow(widget, painter) && !holdsAnotherEffect(widget);
}

void VKLayerEffect::drawUnder(QPainter* painter, const QRectF& bounds, const std::optional<QColor>& background)
{
    const auto& shadow = layer_->shadow;
    if (shadow.opacity > 0 && shadow.color.alpha() > 0) {
        const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QImage& picture = shadowFor(bounds, ratio);
        const QPointF corner = VKLayer::shadowOrigin(bounds, shadow);
        // The target is in logical units and the source in pixels, so the picture lands one to one
        // on a dense screen.
        painter->drawImage(QRectF(corner, QSizeF(picture.size()) / ratio), picture, QRectF(picture.rect()));
    }
    if (background)
        painter->fillPath(outline(bounds), *background);
}

void VKLayerEffect::drawBorder(QPainter* painter, const QRectF& bounds, const QColor& border)
{
    // The minimum width lets a border being animated show on a layer whose own width is 0. The pen
    // is centred on the outline, so half of it falls outside the bounds.
    painter->setPen(QPen(border, std::max(1.0, layer_->borderWidth)));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(outline(bounds));
}

QPainterPath VKLayerEffect::outline(const QRectF& bounds) const
{
    QPainterPath path;
    path.addRoundedRect(bounds, layer_->cornerRadius, layer_->cornerRadius);
    return path;
}

void VKLayerEffect::draw(QPainter* painter)
{
    // The pointer turns null if the layer is deleted before the effect, and the widget is then
    // painted as it is.
    if (!layer_) {
        drawSource(painter);
        return;
    }
    const QTransform transform = layer_->presentationTransform();
    const double opacity = layer_->presentationOpacity();
    const auto background = layer_->presentationBackground();
    const auto border = layer_->presentationBorder();
    const auto& shadow = layer_->shadow;
    // A border shows when the layer has one, or while one is being animated.
    const bool bordered = border && (layer_->borderWidth > 0 || border != layer_->borderColor);
    const bool moving = layer_->sweepMask || !transform.isIdentity() || opacity < 1;
    const bool plain = !moving && !background && !bordered && !(shadow.opacity > 0 && shadow.color.alpha() > 0);
    // A plain widget is drawn directly, except in the window's own paint while it holds another
    // effect: that case goes on to the picture below, so the inner effect does not need the
    // window's device while this painter is open.
    if (plain && (paintsTheWindow(painter) || !onTheWindow(layer_->widget(), painter))) {
        drawSource(painter);
        return;
    }
    if (opacity <= 0)
        return;
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (!moving && !bordered && paintsTheWindow(painter)) {
        // Nothing moves or fades, so the widget paints itself straight into the
        // window over what lies under it: a picture of it would cost its whole
        // subtree's layout and paint again on every frame of whatever repaints
        // beside it. The widget's paint comes last, as the window's painter is
        // left clipped to its children afterwards; a border drawn over it keeps
        // to the picture.
        drawUnder(painter, bounds, background);
        // Restored first, so the widget paints with the painter state it was handed, not with the
        // hints set above.
        painter->restore();
        drawSource(painter);
        return;
    }
    // Multiplied into the painter's opacity so fading from outside still counts, and capped at 1
    // because a spring may overshoot.
    painter->setOpacity(painter->opacity() * std::min(opacity, 1.0));
    // Set before anything is drawn, so shadow, background, picture and border move and fade
    // together. The transform is combined with the painter's own instead of replacing it.
    painter->setTransform(transform, true);
    drawUnder(painter, bounds, background);
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (layer_->sweepMask)
        painter->drawImage(offset, swept(pixmap, offset, bounds.width()));
    else
        painter->drawPixmap(offset, pixmap);
    if (bordered)
        drawBorder(painter, bounds, *border);
    painter->restore();
}
