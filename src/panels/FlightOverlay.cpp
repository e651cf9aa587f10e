/*
 * Draws pictures flying along arcs above a window, with sparks where they land, on a see-through
 * widget that ignores the mouse. fly() groups trips into waves and hands them to a FlightStream,
 * whose callbacks call launch() for a departure and burst() for some landings. Both add to lists
 * that frame() prunes and paintEvent() draws; frame() rearms its timer only while something is
 * left in them. narrate() runs the same kind of stream for a bare count and paints nothing. Trip
 * positions are taken as the overlay's own coordinates, which it keeps equal to its parent's.
 */
#include "panels/FlightOverlay.h"

#include "core/Clock.h"
#include "core/L.h"
#include "design/VKMotion.h"
#include "design/VK.h"
#include "design/VKType.h"
#include "moves/Flight.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>
#include <cmath>

namespace {

constexpr qint64 lingerMs = 50;    // a wave stays this long after landing
constexpr qint64 burstLifeMs = 800;
constexpr qint64 burstGapMs = 100; // bursts of one run at least this far apart
// Whole milliseconds: 33.
constexpr qint64 frameMs = 1000 / 30;

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// The cubic timing curve through (0, 0), (x1, y1), (x2, y2), (1, 1): y for x.
double timing(double x, double x1, double y1, double x2, double y2)
{
    const auto at = [](double t, double a, double b) {
        const double u = 1 - t;
        return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
    };
    double lo = 0;
    double hi = 1;
    // With x1 and x2 between 0 and 1 the curve's x only grows with t, so halving the range closes
    // in on the t that gives x. Forty rounds narrow it to about 1e-12.
    for (int i = 0; i < 40; ++i) {
        const double mid = (lo + hi) / 2;
        (at(mid, x1, x2) < x ? lo : hi) = mid;
    }
    return at((lo + hi) / 2, y1, y2);
}

QPointF quadratic(QPointF a, QPointF c, QPointF b, double t)
{
    const double u = 1 - t;
    return u * u * a + 2 * u * t * c + t * t * b;
}

// Keyframes (time, value) with straight lines between them.
double keyed(double t, std::initializer_list<std::pair<double, double>> keys)
{
    // Needs at least one key, in order of time. Before the first key its value holds, and after
    // the last one that key's value does. With keys (0, 1), (0.85, 1), (1, 0), a time of 0.925
    // lies halfway between the last two and gives 0.5.
    const auto* previous = keys.begin();
    for (const auto* key = keys.begin(); key != keys.end(); previous = key++) {
        if (t <= key->first) {
            if (key == previous || key->first <= previous->first)
                return key->second;
            const double f = (t - previous->first) / (key->first - previous->first);
            return previous->second + (key->second - previous->second) * f;
        }
    }
    return previous->second;
}

QFont captionFont() { return VKType::small(); }

// The name laid out at `width`, breaking inside words when one does not fit.
std::unique_ptr<QTextLayout> laidOut(const QString& text, qreal width)
{
    auto layout = std::make_unique<QTextLayout>(text, captionFont());
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // An Arabic name is read from the right, its extension at its left end.
    option.setTextDirection(VKType::paragraphDirection(text, QGuiApplication::layoutDirection()));
    layout->setTextOption(option);
    layout->beginLayout();
    qreal y = 0;
    while (true) {
        QTextLine line = layout->createLine();
        // The 200 matches the limit captionSize() puts on a name's height.
        if (!line.isValid() || y >= 200)
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    return layout;
}

void drawPicture(QPainter& painter, const QImage& image, const QRectF& rect, double corner, bool rounded)
{
    painter.save();
    QPainterPath clip;
    if (rounded)
        clip.addRoundedRect(rect, corner, corner);
    else
        clip.addRect(rect);
    // Intersecting keeps whatever clip the caller had already set.
    painter.setClipPath(clip, Qt::IntersectClip);
    if (!image.isNull()) {
        // Fill the rectangle, keeping the picture's shape.
        const QSizeF size = QSizeF(image.size()).scaled(rect.size(), Qt::KeepAspectRatioByExpanding);
        // A 200 by 100 picture in a 50 by 50 rectangle is drawn 100 by 50 and centred, and the
        // clip cuts 25 off each side.
        painter.drawImage(QRectF(rect.center() - QPointF(size.width() / 2, size.height() / 2), size), image);
    }
    painter.restore();
}

} // namespace

FlightOverlay::FlightOverlay(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    // This fits the overlay once; the event filter repeats it whenever the parent is resized.
    if (parent) {
        setGeometry(parent->rect());
        parent->installEventFilter(this);
    }
    raise();
}

bool FlightOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // Views added to the window later still fly under the flights.
    if (watched == parentWidget() && event->type() == QEvent::ChildAdded)
        raise();
    return QWidget::eventFilter(watched, event);
}

std::shared_ptr<FlightStream> FlightOverlay::fly(std::vector<Flight::Trip> trips, bool reverse,
    std::function<qint64()> finished, OnTakeOff onTakeOff, std::function<void()> done)
{
    const int n = int(trips.size());
    // With nothing to fly, done runs before fly() returns and the result is null, so a caller must
    // expect both.
    if (n == 0) {
        if (done)
            done();
        return nullptr;
    }
    // With motion off, each trip's onArrive runs at once, a single onTakeOff reports the full
    // count, and there is no stream to return.
    if (VKMotion::isStill()) {
        for (const Flight::Trip& trip : trips)
            if (trip.onArrive)
                trip.onArrive();
        if (onTakeOff)
            onTakeOff(trips.back(), n, n);
        if (done)
            done();
        return nullptr;
    }
    const Flight::Pace pace = Flight::pace(n);
    std::vector<QPointF> ends;
    // The end points are copied out before the trips are moved away below. The waves made from
    // them refer to trips by index.
    for (const Flight::Trip& trip : trips)
        ends.push_back(trip.end);
    auto waves = std::make_shared<std::vector<Flight::Wave>>(Flight::schedule(ends));
    std::vector<int> sizes;
    for (const Flight::Wave& wave : *waves)
        sizes.push_back(int(wave.trips.size()));
    // Held in common by the launch and landing callbacks, so the trips live as long as the
    // stream's hooks do. The pointers that launch() receives point into this vector, which is not
    // resized afterwards.
    auto shared = std::make_shared<std::vector<Flight::Trip>>(std::move(trips));
    const qint64 flightMs = std::llround(pace.flightTime * 1000);

    auto stream = std::make_shared<FlightStream>(sizes, pace.interval, pace.flightTime, std::move(finished));
    // The trips' own callbacks do not depend on the overlay: if it is gone, only the drawing is
    // skipped.
    QPointer<FlightOverlay> self(this);
    stream->onLaunch = [self, shared, waves, reverse, onTakeOff, flightMs, n](int index, int soFar) {
        std::vector<const Flight::Trip*> wave;
        for (const int i : (*waves)[size_t(index)].trips) {
            const Flight::Trip& trip = (*shared)[size_t(i)];
            if (trip.onLeave)
                trip.onLeave();
            wave.push_back(&trip);
        }
        if (onTakeOff)
            onTakeOff(*wave.front(), soFar, n);
        if (self)
            self->launch(wave, reverse, flightMs);
    };
    // Shared because the gap is measured from one landing to the next, across calls of the same
    // hook. It is empty until the first burst, which therefore never has to wait.
    auto lastBurst = std::make_shared<std::optional<qint64>>();
    stream->onLand = [self, shared, waves, reverse, lastBurst](int index) {
        const auto& indices = (*waves)[size_t(index)].trips;
        for (const int i : indices)
            if (const auto& arrive = (*shared)[size_t(i)].onArrive)
                arrive();
        const Flight::Trip& first = (*shared)[size_t(indices.front())];
        const qint64 now = Clock::shared().elapsedMs();
        // Sparks belong to forward flights that fade, one burst for a wave at its first trip's
        // end. Landings at 0, 60 and 120 ms burst at 0 and 120 only.
        if (!reverse && first.fades && (!*lastBurst || now - **lastBurst > burstGapMs) && self) {
            *lastBurst = now;
            self->burst(first.end, first.color);
        }
    };
    // The last hook is in place before start(), so nothing the stream does can come ahead of it.
    stream->onDone = std::move(done);
    stream->start(this);
    return stream;
}

std::shared_ptr<FlightStream> FlightOverlay::narrate(int count, std::function<qint64()> finished,
    std::function<void(int, int, int)> onTakeOff, std::function<void()> done, QObject* context)
{
    if (count <= 0) {
        if (done)
            done();
        return nullptr;
    }
    // Reports the last index together with the full count, as if the whole run had just left.
    if (VKMotion::isStill()) {
        if (onTakeOff)
            onTakeOff(count - 1, count, count);
        if (done)
            done();
        return nullptr;
    }
    const Flight::Pace pace = Flight::pace(count);
    // Each index gets the same empty key, so the key gives no reason to part one from another.
    auto groups = std::make_shared<std::vector<std::vector<int>>>(
        Flight::group(count, pace.perLaunch, [](int) { return QString(); }));
    std::vector<int> sizes;
    for (const auto& group : *groups)
        sizes.push_back(int(group.size()));
    // No picture is in the air, so the flight time is zero.
    auto stream = std::make_shared<FlightStream>(sizes, pace.interval, 0.0, std::move(finished));
    stream->onLaunch = [groups, onTakeOff, count](int index, int soFar) {
        // The group's last index is reported here, whereas fly() reports its wave's first trip.
        if (onTakeOff)
            onTakeOff((*groups)[size_t(index)].back(), soFar, count);
    };
    stream->onDone = std::move(done);
    stream->start(context);
    return stream;
}

// Eight for each digit plus ten, but at least 20: 7 gives 20, 12 gives 26 and 128 gives 34.
int FlightOverlay::badgeWidth(int trips) { return std::max(20, 8 * int(QString::number(trips).size()) + 10); }

QSizeF FlightOverlay::captionSize(const QString& oldName, const QString& newName)
{
    const QFontMetricsF metrics(captionFont());
    const qreal widest = std::max(metrics.horizontalAdvance(oldName), metrics.horizontalAdvance(newName));
    // A widest name of 100 makes a chip 116 wide. Of that, 12 is side margin, which leaves 104 for
    // the text and a little slack against needless wrapping.
    const qreal width = std::clamp(std::ceil(widest) + 16, 80.0, 240.0);
    const qreal lineHeight = std::ceil(metrics.ascent() + metrics.descent() + metrics.leading());
    const auto height = [&](const QString& name) {
        return std::min(200.0, std::ceil(laidOut(name, width - 12)->boundingRect().height()));
    };
    // Room for two lines at most; paintCaption() clips whatever a longer name has below them. The
    // 8 added next is the margin above and below the text.
    const qreal text = std::min(std::max(height(oldName), height(newName)), 2 * lineHeight + 2);
    return {width, text + 8};
}

void FlightOverlay::launch(const std::vector<const Flight::Trip*>& trips, bool reverse, qint64 flightMs)
{
    if (trips.empty())
        return;
    const Flight::Trip& first = *trips.front();
    Wave wave;
    // Up to three pictures are stacked, while count keeps the true number for the badge. The wave
    // copies what it needs, since the trip pointers are not kept after this call.
    for (size_t i = 0; i < std::min<size_t>(trips.size(), 3); ++i)
        wave.pictures.push_back(trips[i]->image);
    wave.count = int(trips.size());
    wave.start = first.start;
    wave.color = first.color;
    wave.corner = first.corner;
    wave.endScale = first.endScale;
    wave.fades = first.fades;
    wave.reverse = reverse;
    const QPointF s = first.start.center();
    const QPointF e = first.end;
    // A reversed flight swaps the ends but keeps the size of the start rectangle, so it grows back
    // into the place it came from.
    wave.from = reverse ? e : s;
    wave.to = reverse ? s : e;

    // The control point lies 70 to 140 above the higher end for a fading trip and 40 to 90 for
    // others. A quadratic curve reaches only halfway to it, so between level ends the arc peaks 35
    // to 70 or 20 to 45 up. The sideways shift likewise moves the middle by 25 at most.
    const double base = first.fades ? 70 : 40;
    const double spread = first.fades ? 70 : 50;
    const double lift = std::uniform_real_distribution<double>(0, spread)(random_);
    const double sideways = std::uniform_real_distribution<double>(-50, 50)(random_);
    // Screen y grows downwards here: the arc rises above the higher end.
    wave.control = QPointF((s.x() + e.x()) / 2 + sideways, std::min(wave.from.y(), wave.to.y()) - (base + lift));
    // In radians, so up to about 17 degrees either way.
    wave.tilt = first.fades ? std::uniform_real_distribution<double>(-0.3, 0.3)(random_) : 0;
    // Only a lone forward trip whose name really changes gets a caption; a stack has no single
    // name to show.
    if (trips.size() == 1 && !reverse && first.oldName && first.newName && *first.oldName != *first.newName)
        wave.rename = std::make_pair(*first.oldName, *first.newName);
    wave.startMs = Clock::shared().elapsedMs();
    wave.flightMs = flightMs;
    waves_.push_back(std::move(wave));
    // Repaints at once and starts the timer if none is running.
    frame();
}

void FlightOverlay::burst(QPointF at, const QColor& color)
{
    Burst made {at, color, Clock::shared().elapsedMs(), {}};
    // 160 sparks a second for 0.06 s, flying out in every direction.
    std::uniform_real_distribution<double> angle(0, 2 * M_PI);
    // Distance per second: over its half second a spark travels 20 to 70 from the landing point.
    std::uniform_real_distribution<double> speed(40, 140);
    for (int i = 0; i < 10; ++i) {
        const double a = angle(random_);
        const double v = speed(random_);
        // The tenth spark is born at 9/160, about 0.056 s, and lives 0.5 s, so all are gone well
        // before burstLifeMs drops the burst.
        made.sparks.push_back({QPointF(std::cos(a) * v, std::sin(a) * v), i / 160.0});
    }
    bursts_.push_back(std::move(made));
    frame();
}

void FlightOverlay::frame()
{
    const qint64 now = Clock::shared().elapsedMs();
    std::erase_if(waves_, [now](const Wave& wave) { return now >= wave.startMs + wave.flightMs + lingerMs; });
    std::erase_if(bursts_, [now](const Burst& burst) { return now >= burst.startMs + burstLifeMs; });
    // Asked for even when both lists have just become empty, because that last repaint wipes the
    // final picture away.
    update();
    // launch() and burst() call in here as well; the flag keeps them from starting a second chain
    // of timers beside the running one.
    if (framing_ || (waves_.empty() && bursts_.empty()))
        return;
    framing_ = true;
    Clock::shared().after(frameMs, this, [this] {
        // Cleared first, or the call below would return without arming the next frame.
        framing_ = false;
        frame();
    });
}

void FlightOverlay::paintEvent(QPaintEvent*)
{
    if (waves_.empty() && bursts_.empty())
        return;
    VK::Drawing drawing(this);
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    const qint64 now = Clock::shared().elapsedMs();
    // Bursts are painted after the waves, so the sparks lie on top.
    for (const Wave& wave : waves_)
        paintWave(painter, wave, now);
    for (const Burst& burst : bursts_)
        paintBurst(painter, burst, now);
}

void FlightOverlay::paintWave(QPainter& painter, const Wave& wave, qint64 now) const
{
    // A flight of no length counts as landed, which also avoids dividing by zero. The clamp holds
    // a wave at its end while it lingers.
    const double t = wave.flightMs > 0 ? clamp01(double(now - wave.startMs) / double(wave.flightMs)) : 1.0;
    // Starts slowly and lands more slowly still: at half the time the curve parameter is already
    // about 0.73.
    const QPointF at = quadratic(wave.from, wave.control, wave.to, timing(t, 0.45, 0, 0.25, 1));
    double opacity = 1;
    // Forward, the picture fades over the last 15 percent of the flight; in reverse it appears
    // during the first 20 percent.
    if (wave.fades)
        opacity = wave.reverse ? keyed(t, {{0, 0}, {0.2, 1}, {1, 1}}) : keyed(t, {{0, 1}, {0.85, 1}, {1, 0}});
    double scale = 1;
    double turn = 0;
    // Forward, the picture swells to 1.1 and then shrinks to endScale while it tilts. In reverse
    // it grows from endScale past full size and settles at 1, upright.
    if (wave.reverse) {
        scale = keyed(t, {{0, wave.endScale}, {0.85, 1.1}, {1, 1}});
        turn = keyed(t, {{0, wave.tilt}, {0.85, 0}, {1, 0}});
    } else {
        scale = keyed(t, {{0, 1}, {0.15, 1.1}, {1, wave.endScale}});
        turn = keyed(t, {{0, 0}, {0.15, 0}, {1, wave.tilt}});
    }
    const QSizeF size = wave.start.size();
    // Centred on the origin, so that turning and scaling happen about the picture's middle.
    const QRectF picture(-size.width() / 2, -size.height() / 2, size.width(), size.height());

    painter.save();
    painter.setOpacity(opacity);
    painter.translate(at);
    // The outer save holds opacity and position, which the caption shares; this inner one holds
    // turn and scale, so the caption stays upright and at full size.
    painter.save();
    painter.rotate(turn * 180 / M_PI);
    painter.scale(scale, scale);
    if (wave.fades) {
        // A soft glow in the trip's colour around the picture.
        painter.setPen(Qt::NoPen);
        // Painted from the widest ring, 12 out at an alpha near 0.02, to the narrowest, 2 out near
        // 0.11. The rings overlap, so the glow thickens towards the picture.
        for (int ring = 6; ring >= 1; --ring) {
            QColor glow = wave.color;
            glow.setAlphaF(0.8 * 0.16 * (1.0 - ring / 7.0));
            painter.setBrush(glow);
            const qreal grow = ring * 2.0;
            painter.drawRoundedRect(picture.adjusted(-grow, -grow, grow, grow), wave.corner + grow, wave.corner + grow);
        }
    }
    // From the back forward, so that nearer pictures cover farther ones; they sit 8 and 4 down and
    // to the right, at 80 percent of the wave's opacity.
    for (int i = int(wave.pictures.size()) - 1; i >= 1; --i) {
        painter.save();
        painter.setOpacity(painter.opacity() * 0.8);
        drawPicture(painter, wave.pictures[size_t(i)], picture.translated(4 * i, 4 * i), wave.corner, true);
        painter.restore();
    }
    drawPicture(painter, wave.pictures.front(), picture, wave.corner, !wave.fades);
    if (wave.count >= 2) {
        const int width = badgeWidth(wave.count);
        // Overhangs the top right corner by 6 each way. It is drawn before the inner restore, so
        // it turns and scales with the stack.
        const QRectF badge(picture.right() - width + 6, picture.top() - 6, width, 18);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wave.color);
        painter.drawRoundedRect(badge, 9, 9);
        QFont font = VKType::number(11, QFont::Bold);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, L::n(wave.count));
    }
    painter.restore();
    if (wave.rename)
        paintCaption(painter, wave, t, picture);
    painter.restore();
}

FlightOverlay::CaptionNames FlightOverlay::captionNames(double t)
{
    // The old name is whole until 0.15 and gone at 0.3; the new one runs from 0.3 to 0.8. At 0.225
    // the fade is 0.5, and at 0.55 half of the new name shows.
    return {1 - clamp01((t - 0.15) / 0.15), clamp01((t - 0.3) / 0.5)};
}

void FlightOverlay::paintCaption(QPainter& painter, const Wave& wave, double t, QRectF under) const
{
    const QSizeF size = captionSize(wave.rename->first, wave.rename->second);
    const QRectF caption(under.center().x() - size.width() / 2, under.bottom() + 4, size.width(), size.height());
    painter.setPen(QPen(VK::line2().resolved(), 1));
    painter.setBrush(VK::raised().resolved());
    // Moved in by half a pixel so that the one-wide outline stays inside the chip.
    painter.drawRoundedRect(caption.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);

    const qreal textWidth = size.width() - 12;
    // These margins mirror the 12 and 8 in captionSize(); changing one side alone would wrap the
    // text differently from how it was measured.
    const QRectF text(caption.left() + 6, caption.top() + 4, textWidth, size.height() - 8);
    // One name at a time: the old one fades away first, then the new one
    // types itself in from the edge it is read from, so the two never stand
    // on top of each other. Neither is drawn past the chip.
    const auto [fade, typed] = captionNames(t);
    painter.save();
    painter.setClipRect(text);
    if (fade > 0) {
        painter.save();
        painter.setOpacity(painter.opacity() * fade);
        painter.setPen(VK::text2().resolved());
        laidOut(wave.rename->first, textWidth)->draw(&painter, text.topLeft());
        painter.restore();
    } else if (typed > 0) {
        // The text is laid out in full and stays in place; only the clip widens, so no letter
        // shifts as more of the name appears.
        const qreal shown = textWidth * typed;
        const bool fromRight = VKType::paragraphDirection(wave.rename->second, QGuiApplication::layoutDirection()) == Qt::RightToLeft;
        painter.setClipRect(QRectF(fromRight ? text.right() - shown : text.left(), text.top(), shown, text.height()), Qt::IntersectClip);
        painter.setPen(VK::accentText().resolved());
        laidOut(wave.rename->second, textWidth)->draw(&painter, text.topLeft());
    }
    painter.restore();
}

void FlightOverlay::paintBurst(QPainter& painter, const Burst& burst, qint64 now) const
{
    const double age = double(now - burst.startMs) / 1000.0;
    // Copied because the spark image is shared by every burst. SourceIn keeps its alpha and
    // replaces its colour.
    QImage tinted = sparkImage().copy();
    {
        QPainter tint(&tinted);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(tinted.rect(), burst.color);
    }
    painter.save();
    // Adds the colours up, so overlapping sparks grow brighter.
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    for (const Spark& spark : burst.sparks) {
        const double life = age - spark.bornAt;
        // A negative life means the spark is not born yet.
        if (life < 0 || life >= 0.5)
            continue;
        const double alpha = 1 - 2 * life;
        // Shrinks from about 7 across at birth to about 1.4 at the end, while alpha falls in a
        // straight line to 0. A spark 0.25 s old has alpha 0.5 and is about 4.2 across.
        const double side = 32 * std::max(0.0, 0.22 - 0.35 * life);
        if (alpha <= 0 || side <= 0)
            continue;
        const QPointF centre = burst.at + spark.velocity * life;
        painter.setOpacity(alpha);
        painter.drawImage(QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side), tinted);
    }
    painter.restore();
}

const QImage& FlightOverlay::sparkImage()
{
    // Built on first use and kept. Its white does not matter, as paintBurst() recolours a copy;
    // what counts is the alpha, full in the centre and zero at the rim.
    static const QImage spark = [] {
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        QRadialGradient gradient(QPointF(16, 16), 16);
        gradient.setColorAt(0, QColor(255, 255, 255, 255));
        gradient.setColorAt(1, QColor(255, 255, 255, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawEllipse(QRectF(0, 0, 32, 32));
        return image;
    }();
    return spark;
}
