/*
 * Draws a turning sphere of linked dots inside a ring, as a function of one animation time. The
 * constructor lays out dots and links once; each paint takes time(), turns it into a Frame through
 * frameAt() and draws that frame from back to front. run() alone starts the timer, and is called
 * again whenever visibility, the window, a pause or the frame ownership changes. Time is measured
 * from start_, so a skipped frame never slows the motion. At widths of 30 or less the backdrop,
 * sparks, halo sprites and head glint are left out.
 */
#include "design/VKOrbLoader.h"

#include "design/VK.h"
#include "design/VKMotion.h"
#include "core/Clock.h"
#include "core/L.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr double pi = 3.14159265358979323846;

// A fixed linear congruential sequence, so every loader of a size class has the
// same dots and links.
class Sequence {
public:
    double next()
    {
        // Products stay near 2.2 billion, which a double holds exactly, so the sequence is the
        // same everywhere. From 11 the first state is 151608, giving about 0.65.
        x_ = std::fmod(x_ * 9301 + 49297, 233280);
        return x_ / 233280;
    }

private:
    double x_ = 11;
};

// Cubic ease-out, held at 0 and 1 outside the range: halfway through, 0.5 gives 0.875. Callers
// rely on the clamp, passing negative values before a phase begins.
double ease(double x) { return x < 0 ? 0 : x > 1 ? 1 : 1 - std::pow(1 - x, 3); }

QColor blend(const QColor& from, const QColor& to, double f)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * f),
        float(from.greenF() + (to.greenF() - from.greenF()) * f), float(from.blueF() + (to.blueF() - from.blueF()) * f),
        float(from.alphaF() + (to.alphaF() - from.alphaF()) * f));
}

QColor loaderAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

// Spinners share one start, so every spinner in the program turns in step.
std::optional<double>& epoch()
{
    static std::optional<double> value;
    return value;
}

// An arc of radius `r` about `c` from `a0` to `a1` (radians, clockwise on screen).
QPainterPath arc(QPointF c, double r, double a0, double a1)
{
    QPainterPath path;
    const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    const double degrees = 180 / pi;
    // Qt measures arc angles in degrees, counter-clockwise from three o'clock, hence the minus
    // signs. From -pi/2 to 0 this starts at 90 degrees (the top) and sweeps -90, clockwise to the
    // right.
    path.arcMoveTo(box, -a0 * degrees);
    path.arcTo(box, -a0 * degrees, -(a1 - a0) * degrees);
    return path;
}

} // namespace

std::function<bool(const QWindow*)> VKOrbLoader::onScreen = [](const QWindow* window) {
    return window && window->isVisible() && window->isExposed() && !(window->windowStates() & Qt::WindowMinimized);
};

const QImage& VKOrbLoader::glow()
{
    static const QImage sprite = [] {
        QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
        // A null image is returned as it is; paintEvent() then falls back to plain filled dots.
        if (image.isNull())
            return image;
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QRadialGradient g(QPointF(32, 32), 32);
        g.setColorAt(0, QColor::fromRgbF(1, 1, 1, 1));
        g.setColorAt(0.18, QColor::fromRgbF(0.75f, 0.78f, 1.0f, 0.9f));
        g.setColorAt(0.45, QColor::fromRgbF(0.43f, 0.49f, 1.0f, 0.3f));
        g.setColorAt(1, QColor::fromRgbF(0.43f, 0.49f, 1.0f, 0));
        p.fillRect(image.rect(), g);
        return image;
    }();
    return sprite;
}

VKOrbLoader::VKOrbLoader(qreal size, Mode mode, QWidget* parent)
    : QWidget(parent)
    , mode_(mode)
{
    setFixedSize(int(std::lround(size)), int(std::lround(size)));
    setAccessibleName(L::t(QStringLiteral("Working"), QStringLiteral("جارٍ العمل")));
    setAttribute(Qt::WA_TransparentForMouseEvents);

    Sequence random;
    const int n = size > 60 ? 46 : 12;
    points_.reserve(n);
    for (int i = 0; i < n; ++i) {
        // An even height plus an even angle spreads dots evenly over a sphere's surface. The order
        // of the next() calls fixes the layout, so adding or moving one changes every later dot
        // and link.
        const double h = random.next() * 2 - 1;
        const double r = std::sqrt(1 - h * h);
        const double theta = random.next() * 2 * pi;
        Point p;
        p.x = std::cos(theta) * r * 0.82;
        p.y = h * 0.82;
        p.z = std::sin(theta) * r * 0.82;
        p.fx = (random.next() - 0.5) * 3.2;
        p.fy = (random.next() - 0.5) * 3.2;
        p.d = random.next() * 0.5;
        points_.push_back(p);
    }
    for (int i = 0; i < n; ++i) {
        std::vector<int> others;
        for (int j = 0; j < n; ++j)
            if (j != i)
                others.push_back(j);
        auto distance = [&](int j) {
            const double dx = points_[j].x - points_[i].x, dy = points_[j].y - points_[i].y,
                         dz = points_[j].z - points_[i].z;
            return dx * dx + dy * dy + dz * dz;
        };
        // The stable sort breaks equal distances by index, which keeps the links the same on every
        // run.
        std::stable_sort(others.begin(), others.end(), [&](int a, int b) { return distance(a) < distance(b); });
        // Each dot looks at its two nearest, but a pair is recorded only from its lower-numbered
        // end, so no link is drawn twice.
        for (int k = 0; k < std::min<int>(2, int(others.size())); ++k)
            if (i < others[k])
                links_.push_back({i, others[k], random.next()});
    }

    if (mode_ == Mode::spin && !epoch())
        epoch() = now();
    // A spinner takes the shared start even when created late, so it joins the others in mid-turn;
    // other modes start at zero.
    start_ = mode_ == Mode::spin ? *epoch() : now();

    timer_.setTimerType(Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this, &VKOrbLoader::tick);
    connect(&VK::Hub::shared(), &VK::Hub::changed, this, qOverload<>(&QWidget::update));
}

VKOrbLoader::~VKOrbLoader() { unwatch(); }

double VKOrbLoader::now() const { return double(Clock::shared().elapsedMs()) / 1000.0; }

void VKOrbLoader::setMode(Mode mode)
{
    mode_ = mode;
    restart();
}

void VKOrbLoader::setProgress(double progress)
{
    progress_ = std::clamp(progress, 0.0, 1.0);
    // The other modes don't read progress_, so they need no redraw.
    if (mode_ == Mode::progress)
        update();
}

void VKOrbLoader::setOnAccent(bool onAccent)
{
    onAccent_ = onAccent;
    update();
}

void VKOrbLoader::restart()
{
    if (mode_ == Mode::spin && !epoch())
        epoch() = now();
    start_ = mode_ == Mode::spin ? *epoch() : now();
    // Restarting also ends a pause, and so does setMode(), which comes through here.
    frozen_.reset();
    update();
    run();
}

void VKOrbLoader::pause()
{
    frozen_ = now() - start_;
    timer_.stop();
}

void VKOrbLoader::resume()
{
    if (frozen_) {
        // Moves the start forward by the length of the pause, so the animation goes on where it
        // stopped: frozen at 3 s and resumed when now() is 20, start_ becomes 17 and time() is
        // still 3.
        start_ = now() - *frozen_;
        frozen_.reset();
    }
    run();
}

double VKOrbLoader::time() const
{
    // 10 s lies past every build-up (the last, the ring of assemble, ends at 1.3 + 0.9 = 2.2 s),
    // so the still picture is the finished one.
    if (VKMotion::isStill())
        return 10;
    return frozen_ ? *frozen_ : now() - start_;
}

bool VKOrbLoader::mayRun() const
{
    const QWidget* top = window();
    // A widget has no window handle until its native window exists, so a loader built before that
    // stays idle until shown.
    const QWindow* handle = top ? top->windowHandle() : nullptr;
    return handle && onScreen && onScreen(handle) && isVisible() && !VKMotion::isStill() && !frozen_;
}

void VKOrbLoader::setOwnFrames(bool own)
{
    if (own == ownFrames_)
        return;
    ownFrames_ = own;
    run();
}

void VKOrbLoader::run()
{
    // Without own frames the timer stays off even while visible, so isRunning() is false although
    // the loader still moves with its host's repaints.
    if (mayRun() && !ownFrames_) {
        timer_.stop();
        return;
    }
    if (mayRun()) {
        // An active timer is left alone, since starting it again would reset the interval and
        // delay the next frame. The interval is 33 ms at 30 frames per second and 66 ms at 15.
        if (!timer_.isActive())
            timer_.start(1000 / fps());
        return;
    }
    timer_.stop();
    update(); // a still frame stays on screen
}

void VKOrbLoader::tick()
{
    const QWidget* top = window();
    const QWindow* handle = top ? top->windowHandle() : nullptr;
    if (handle && onScreen && onScreen(handle) && isVisible()) {
        ++frames_;
        update();
        return;
    }
    timer_.stop();
}

void VKOrbLoader::watchWindow()
{
    QWidget* top = window();
    QWindow* handle = top ? top->windowHandle() : nullptr;
    // The handle is compared as well as the widget, because the same top-level widget can gain a
    // native window later.
    if (top == watchedTop_ && handle == watchedWindow_)
        return;
    unwatch();
    watchedTop_ = top;
    watchedWindow_ = handle;
    // A loader that is itself the window gets its own show and hide events directly and needs no
    // filter on itself.
    if (top && top != this)
        top->installEventFilter(this);
    if (handle)
        handle->installEventFilter(this);
}

void VKOrbLoader::unwatch()
{
    if (watchedTop_)
        watchedTop_->removeEventFilter(this);
    if (watchedWindow_)
        watchedWindow_->removeEventFilter(this);
    watchedTop_.clear();
    watchedWindow_.clear();
}

bool VKOrbLoader::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Expose:
    case QEvent::WindowStateChange:
    case QEvent::ScreenChangeInternal:
    case QEvent::Show:
    case QEvent::Hide:
        // Looked at after the window has taken the change in.
        QMetaObject::invokeMethod(this, [this] {
            timer_.stop();
            run();
        }, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool VKOrbLoader::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ParentChange) {
        // The new parent may sit in another window, so the filters move there before run() judges
        // visibility.
        watchWindow();
        run();
    }
    return handled;
}

void VKOrbLoader::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    watchWindow();
    run();
}

void VKOrbLoader::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    run();
}

VKOrbLoader::Frame VKOrbLoader::frameAt(double t) const
{
    Frame f;
    const double w = width();
    const QPointF c = QRectF(rect()).center();
    const double R = 0.4 * w;
    const int n = int(points_.size());

    switch (mode_) {
    case Mode::assemble:
        f.gather = ease((t - 0.15) / 1.4);
        f.linkPhase = ease(t - 0.9);
        f.ring = ease((t - 1.3) / 0.9);
        break;
    case Mode::progress:
        // Gathering runs ahead of progress and is complete at about 87 %. At 0.5 it is 0.575, so 7
        // of 12 dots show.
        f.gather = std::min(1.0, progress_ * 1.15);
        f.linkPhase = progress_;
        f.ring = progress_;
        break;
    case Mode::spin:
        f.gather = f.linkPhase = f.ring = 1;
        break;
    }

    VK::Drawing drawing(this);
    const QColor accent = VK::accent().resolved().toRgb();
    const QColor tail = QColor::fromRgbF(0.165f, 0.616f, 0.682f);
    f.backdrop = w > 30;

    std::vector<QPointF> place(n);
    std::vector<double> depth(n), presence(n);
    // The sphere turns about its vertical axis at 0.35 radians a second, about 18 s a round, and
    // leans by a fixed 0.35 radians.
    const double turn = 0.35 * t, tilt = 0.35;
    for (int i = 0; i < n; ++i) {
        const Point& p = points_[i];
        const double X = p.x * std::cos(turn) + p.z * std::sin(turn);
        const double z1 = p.z * std::cos(turn) - p.x * std::sin(turn);
        const double Y = p.y * std::cos(tilt) - z1 * std::sin(tilt);
        depth[i] = p.y * std::sin(tilt) + z1 * std::cos(tilt);
        // In progress mode dots switch on one by one in index order. Otherwise each eases in after
        // its own delay; the factor 1.6 lets even the latest one (delay just under 0.5) arrive
        // before gather reaches 1.
        presence[i] = mode_ == Mode::progress ? (double(i) / n < f.gather ? 1.0 : 0.0) : ease(1.6 * f.gather - p.d);
        const double a = presence[i];
        // Presence also moves the dot, from its scattered place at 0 to its place on the sphere at
        // 1.
        place[i] = c + R * QPointF(a * X + (1 - a) * p.fx, a * Y + (1 - a) * p.fy);
    }

    for (const Link& link : links_) {
        // A link is only as strong as its less present dot, so none reaches out to a dot that
        // hasn't appeared.
        const double s = std::min(presence[link.first], presence[link.second]) * f.linkPhase;
        if (s <= 0.01)
            continue;
        const double k = (depth[link.first] + depth[link.second]) / 2 + 1;
        Frame::Line line;
        line.from = place[link.first];
        line.to = place[link.second];
        line.alpha = (0.225 * k + 0.25) * s;
        if (w > 30 && s > 0.95) {
            // The spark crosses its link in 1 / 0.6 s, about 1.7 s, from a phase of its own. fmod
            // keeps the sign of its input, so a negative time is wrapped back into 0 to 1 on the
            // next line.
            const double along = std::fmod(link.phase + 0.6 * t, 1.0);
            line.spark = line.from + (line.to - line.from) * (along < 0 ? along + 1 : along);
            line.sparkAlpha = (0.3 * k + 0.4) * 0.9;
        }
        f.lines.push_back(line);
    }

    for (int i = 0; i < n; ++i) {
        if (presence[i] <= 0.01)
            continue;
        // Depth mapped to about 0.09 to 0.91, larger being nearer; nearer dots are drawn bigger
        // and brighter.
        const double v = (depth[i] + 1) / 2;
        f.dots.push_back({i, place[i], (0.65 * v + 0.35) * std::min(presence[i], 1.0),
            std::max(0.8, (0.009 * v + 0.007) * w), v > 0.6});
    }

    if (f.ring > 0) {
        if (mode_ == Mode::progress) {
            f.sweep = 2 * pi * f.ring;
            // Places the tail at -pi/2, the top, at any progress: at a quarter the sweep is pi/2
            // and the head is at 0, on the right.
            f.head = f.sweep - pi / 2;
        } else {
            f.sweep = std::min(f.ring, 1.0) * 2 * pi * 0.9;
            f.head = 1.6 * t;
        }
        f.ringRadius = 1.12 * R;
        f.trackAlpha = 0.18 * f.ring;
        // Segments follow the length of the arc: a full spinner ring wider than 60 gets int(0.9 *
        // 36) = 32 and a smaller one 14, but never fewer than 8.
        const int count = std::max(8, int(f.sweep / (2 * pi) * (w > 60 ? 36 : 16)));
        const double from = f.head - f.sweep;
        for (int i = 0; i < count; ++i) {
            const double share = double(i) / count;
            QColor color = share < 0.5 ? blend(tail, accent, 2 * share) : accent;
            // The tail starts fully transparent and is opaque from 62.5 % of the way to the head.
            color.setAlphaF(float(std::min(1.0, 1.6 * share)));
            // The extra 0.01 radians overlaps the next segment, hiding the seam between flat caps.
            f.segments.push_back({from + f.sweep * share, from + f.sweep * (i + 1) / count + 0.01, color});
        }
        f.headGlint = w > 30;
    }
    return f;
}

const QImage& VKOrbLoader::backdrop(double gather)
{
    const qreal ratio = devicePixelRatioF();
    // Comparing gather exactly is enough: ease() returns exactly 1 once finished, so a settled
    // sphere reuses its image, while a changing one is rendered anew. The ratio matters when the
    // window moves to another screen.
    if (!backdrop_.image.isNull() && backdrop_.gather == gather && backdrop_.size == size() && backdrop_.ratio == ratio)
        return backdrop_.image;
    QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    const double R = 0.4 * width();
    QPainterPath clip;
    clip.addEllipse(c, 1.02 * R, 1.02 * R);
    p.setClipPath(clip);
    QRadialGradient g(c, 1.05 * R, c + QPointF(-0.35 * R, -0.4 * R), 0.1 * R);
    g.setColorAt(0, QColor::fromRgbF(0.47f, 0.53f, 1.0f, float(0.28 * gather)));
    g.setColorAt(0.6, QColor::fromRgbF(0.16f, 0.20f, 0.43f, float(0.22 * gather)));
    g.setColorAt(1, QColor::fromRgbF(0.04f, 0.05f, 0.09f, 0));
    p.fillRect(rect(), g);
    // The painter must let go before the image is copied into the cache, or the copy would be a
    // deep one.
    p.end();
    backdrop_ = {image, gather, size(), ratio};
    return backdrop_.image;
}

void VKOrbLoader::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = time();
    const Frame f = frameAt(t);
    const double w = width();
    const QPointF c = QRectF(rect()).center();

    VK::Drawing drawing(this);
    const QColor accent = VK::accent().resolved().toRgb();
    const QColor ink = onAccent_ ? QColor(Qt::white) : accent;

    if (f.backdrop)
        p.drawImage(QPointF(0, 0), backdrop(f.gather));

    const double lineWidth = std::max(0.6, 0.006 * w);
    for (const Frame::Line& line : f.lines) {
        p.setPen(QPen(loaderAlpha(ink, line.alpha), lineWidth, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(line.from, line.to);
        if (line.spark) {
            p.setPen(Qt::NoPen);
            p.setBrush(loaderAlpha(Qt::white, line.sparkAlpha));
            p.drawEllipse(*line.spark, 0.009 * w, 0.009 * w);
        }
    }

    const QImage& sprite = glow();
    for (const Frame::Dot& dot : f.dots) {
        if (w > 30 && !sprite.isNull()) {
            p.setOpacity(std::clamp(dot.alpha, 0.0, 1.0));
            const double side = 7 * dot.radius;
            p.drawImage(QRectF(dot.at.x() - side / 2, dot.at.y() - side / 2, side, side), sprite);
            // Opacity belongs to the painter, so left unreset it would dim the ring too.
            p.setOpacity(1);
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(loaderAlpha(dot.near ? QColor(Qt::white) : ink, dot.alpha));
            p.drawEllipse(dot.at, dot.radius, dot.radius);
        }
    }

    if (f.trackAlpha <= 0)
        return;
    // The dots leave a brush set, which would fill the whole track circle.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(loaderAlpha(ink, f.trackAlpha), std::max(0.6, 0.005 * w)));
    p.drawEllipse(c, f.ringRadius, f.ringRadius);
    const double segmentWidth = std::max(1.2, 0.018 * w);
    for (const Frame::Segment& s : f.segments) {
        p.setPen(QPen(s.color, segmentWidth, Qt::SolidLine, Qt::FlatCap));
        p.drawPath(arc(c, f.ringRadius, s.from, s.to));
    }
    if (f.headGlint) {
        p.setPen(QPen(loaderAlpha(accent, 0.35), 3.2 * segmentWidth, Qt::SolidLine, Qt::FlatCap));
        // A wide translucent stroke over the last 35 % of the sweep makes the head glow.
        p.drawPath(arc(c, f.ringRadius, f.head - 0.35 * f.sweep, f.head));
    }
}
