/*
 * Paints an animated glass orb with a glowing network inside, as a function of size, time and
 * energy. draw() stacks the layers in order: dark base, added light, the network turned and
 * projected for this moment, a dark edge, then rims and highlights. The network for each node
 * count is made once from a fixed seed and cached, so it looks the same in each frame and each
 * run. Still images, icons and LiveOrbView share draw(); the widget's timer only asks for
 * repaints, and the time comes from the clock, so late ticks do not slow the motion.
 */
#include "design/VarnokOrb.h"

#include "design/VKMotion.h"
#include "core/Clock.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>

namespace {

constexpr double orbPi = 3.14159265358979323846;

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

QColor rgba(int r, int g, int b, double alpha)
{
    QColor c(r, g, b);
    c.setAlphaF(float(clamp01(alpha)));
    return c;
}

QColor orbAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(clamp01(alpha)));
    return c;
}

// The result is opaque whatever alpha the inputs had; callers that need transparency apply
// orbAlpha() afterwards.
QColor mix(const QColor& a, const QColor& b, double f)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * f), float(a.greenF() + (b.greenF() - a.greenF()) * f),
        float(a.blueF() + (b.blueF() - a.blueF()) * f));
}

// Fills a circle of radius `to`. Stop 0 lies at radius `from` and stop 1 at `to`: with 0.5r and r,
// a stop at 0.75 sits at 0.875r. Inside `from` the default spread repeats the first colour. The
// painter's pen and brush are left changed.
void radial(QPainter& p, QPointF centre, double from, double to, const std::vector<std::pair<double, QColor>>& stops,
    QGradient::Spread spread = QGradient::PadSpread)
{
    if (to <= 0)
        return;
    QRadialGradient g(centre, to, centre, from);
    for (const auto& [at, color] : stops)
        g.setColorAt(at, color);
    g.setSpread(spread);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(centre, to, to);
}

// A network point on the orb's own plane, with its depth: nearness is 1 at z -1, the front, and 0
// at z 1, the back.
struct Projected {
    QPointF at;
    double nearness = 0;
};

std::vector<Projected> project(const VarnokOrb::Network& net, double r, double t, double e)
{
    // phi turns the network steadily about the upright axis, faster with more energy; psi rocks it
    // gently about the level axis. The tilt works on z1, the already turned depth, so the order of
    // the two matters.
    const double phi = (0.22 + 0.25 * e) * t, psi = 0.16 * std::sin(0.3 * t);
    std::vector<Projected> out;
    out.reserve(net.points.size());
    for (const auto& p : net.points) {
        const double x1 = p.x * std::cos(phi) + p.z * std::sin(phi);
        const double z1 = p.z * std::cos(phi) - p.x * std::sin(phi);
        const double y2 = p.y * std::cos(psi) - z1 * std::sin(psi);
        const double z2 = z1 * std::cos(psi) + p.y * std::sin(psi);
        // Perspective: a point at depth -0.5 is spread by 1 / 0.79, about 1.27, and one at 0.5
        // shrinks to about 0.83.
        const double q = 1 / (1 + 0.42 * z2);
        out.push_back({QPointF(r + r * q * x1, r + r * q * y2), (1 - z2) / 2});
    }
    return out;
}

// A ring of the brand palette in 180 wedges, from straight down clockwise.
void rim(QPainter& p, double D, double width, double alpha)
{
    const double r = D / 2;
    const auto& pal = VarnokOrb::palette();
    p.save();
    // With antialiasing on, the shared edges of neighbouring wedges would show as thin seams.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    for (int j = 0; j < 180; ++j) {
        const double a0 = orbPi / 2 + j * 2 * orbPi / 180, a1 = a0 + 2 * orbPi / 180;
        // Each colour leads 45 wedges: j 45 gives position 1, the pure second colour. The index
        // wraps at 4, so the last quarter blends back into the first colour and the ring closes
        // without a jump.
        const double position = 4.0 * j / 180;
        const int k = int(position);
        QColor c = mix(pal[k % 4], pal[(k + 1) % 4], position - k);
        QPainterPath wedge;
        wedge.moveTo(r + r * std::cos(a0), r + r * std::sin(a0));
        wedge.lineTo(r + r * std::cos(a1), r + r * std::sin(a1));
        wedge.lineTo(r + (r - width) * std::cos(a1), r + (r - width) * std::sin(a1));
        wedge.lineTo(r + (r - width) * std::cos(a0), r + (r - width) * std::sin(a0));
        wedge.closeSubpath();
        p.fillPath(wedge, orbAlpha(c, alpha));
    }
    p.restore();
}

} // namespace

namespace VarnokOrb {

// The order matters: rim() walks the colours as a closed ring, hue() as a line from the first to
// the last.
const std::array<QColor, 4>& palette()
{
    static const std::array<QColor, 4> colours = {QColor(84, 214, 230), QColor(110, 139, 255), QColor(68, 102, 230),
        QColor(91, 157, 255)};
    return colours;
}

QColor hue(double x)
{
    // The cap just below 1 keeps k at 2 or less, so k + 1 stays inside the four colours. An x of
    // 0.5 gives 1.5, halfway between the second and third.
    const double v = std::clamp(x, 0.0, 0.9999) * 3;
    const int k = int(v);
    return mix(palette()[k], palette()[k + 1], v - k);
}

std::function<double()> generator(quint32 seed)
{
    // The state lives in the closure, so one seed always yields one sequence, and a copy continues
    // from where it was copied. The steps rely on unsigned 32-bit wrap-around. Dividing by 2 to
    // the 32nd keeps results below 1, which draw() needs when it picks an edge.
    return [state = seed]() mutable {
        state += 0x6D2B79F5u;
        quint32 t = state;
        t = (t ^ (t >> 15)) * (t | 1u);
        t ^= t + (t ^ (t >> 7)) * (t | 61u);
        return double(t ^ (t >> 14)) / 4294967296.0;
    };
}

int nodeCount(double width) { return width < 72 ? 18 : width < 180 ? 34 : 68; }

const Network& network(int nodes)
{
    // Entries of a std::map do not move when others are added, so references handed out earlier
    // stay valid.
    static std::map<int, Network> cache;
    if (const auto found = cache.find(nodes); found != cache.end())
        return found->second;
    Network net;
    auto next = generator(quint32(nodes + 7));
    while (int(net.points.size()) < nodes) {
        const double a = next() * 2 - 1, b = next() * 2 - 1, c = next() * 2 - 1;
        // Points of the cube outside the unit ball are thrown away and drawn again, which spreads
        // the rest evenly through the ball.
        if (a * a + b * b + c * c > 1)
            continue;
        // Nothing near the middle plane: the network reads as two lobes.
        const double s = (a < 0 ? -1 : a > 0 ? 1 : 0) * (0.07 + 0.93 * std::abs(a));
        // An a of 0.1 becomes an s of 0.163 and an x of 0.114, while -0.1 lands as far on the
        // other side.
        net.points.push_back({0.7 * s, 0.56 * b, 0.6 * c});
        // Colour follows the side for four fifths and the height for one fifth: s 1 with b 0 gives
        // 0.9.
        net.hues.push_back(clamp01(0.8 * (s + 1) / 2 + 0.2 * (b + 1) / 2));
    }
    Network::Point mean;
    for (const auto& p : net.points) {
        mean.x += p.x / nodes;
        mean.y += p.y / nodes;
        mean.z += p.z / nodes;
    }
    // Centring on the mean makes the network turn about its own middle instead of swinging round
    // it. The hues are already set and do not change.
    for (auto& p : net.points) {
        p.x -= mean.x;
        p.y -= mean.y;
        p.z -= mean.z;
    }
    const int k = nodes == 18 ? 2 : 3;
    std::set<int> keys;
    for (int i = 0; i < nodes; ++i) {
        std::vector<int> others;
        for (int j = 0; j < nodes; ++j)
            if (j != i)
                others.push_back(j);
        auto distance = [&](int j) {
            const auto &a = net.points[i], &b = net.points[j];
            return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
        };
        // Squared distances are enough for ordering. The stable sort keeps equal distances in
        // index order, so the edges come out the same each time.
        std::stable_sort(others.begin(), others.end(), [&](int a, int b) { return distance(a) < distance(b); });
        for (int m = 0; m < std::min<int>(k, int(others.size())); ++m) {
            const int j = others[m];
            // Two nodes often choose each other; the smaller index goes first so both give one
            // key, 3 and 12 giving 3084 either way, and the edge is stored once. Keys stay
            // distinct only while indices are below 1024.
            if (keys.insert(std::min(i, j) * 1024 + std::max(i, j)).second)
                net.edges.emplace_back(i, j);
        }
    }
    return cache.emplace(nodes, std::move(net)).first->second;
}

// Only the width of `rect` sets the size; its height is ignored. After the translation all
// coordinates run from 0 to D, with the centre at (r, r), which project() and rim() assume.
void draw(QPainter& p, const QRectF& rect, double t, double e)
{
    const double D = rect.width(), r = D / 2;
    if (D <= 0)
        return;
    const double pulse = 0.5 + 0.5 * std::sin(1.1 * t);
    const QPointF centre(r, r);
    p.save();
    p.translate(rect.topLeft());
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, D, D));
    // Everything that follows is cut to the circle, so glows may reach past the edge without
    // spilling.
    p.setClipPath(circle);

    // Base glass.
    {
        QRadialGradient g(QPointF(0.7 * r, 0.64 * r), 1.05 * r);
        g.setColorAt(0, QColor(27, 29, 44));
        g.setColorAt(0.5, QColor(9, 10, 17));
        g.setColorAt(1, QColor(1, 1, 3));
        p.fillRect(QRectF(0, 0, D, D), g);
    }

    // From here colours add up, so overlapping glows, lines and nodes brighten one another instead
    // of covering.
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    const double inner = clamp01(0.2 + 0.14 * pulse + 0.18 * e);
    radial(p, centre, 0, 0.85 * r, {{0, rgba(131, 160, 255, inner)}, {0.5, rgba(110, 139, 255, 0.35 * inner)},
                                       {1, rgba(110, 139, 255, 0)}});
    const std::pair<double, QColor> clouds[] = {{0, QColor(84, 214, 230)}, {orbPi, QColor(91, 157, 255)}};
    for (const auto& [phase, colour] : clouds) {
        // The two clouds start half a turn apart and drift; the factor 0.8 on the vertical part
        // keeps the path from being a plain ellipse.
        const double w = phase + 0.35 * t;
        const QPointF at(r + 0.32 * r * std::cos(w), r + 0.22 * r * std::sin(0.8 * w));
        radial(p, at, 0, 0.55 * r, {{0, orbAlpha(colour, 0.1 + 0.06 * pulse + 0.08 * e)}, {1, orbAlpha(colour, 0)}});
    }

    const Network& net = network(nodeCount(D));
    const auto placed = project(net, r, t, e);
    // The floor keeps lines visible on small orbs: at r 16 the share would be 0.18, so 0.7 is
    // used, up to a radius of about 64.
    const double W = std::max(0.011 * r, 0.7), breathing = 0.75 + 0.25 * pulse;
    p.setBrush(Qt::NoBrush);
    for (size_t i = 0; i < net.edges.size(); ++i) {
        const auto [a, b] = net.edges[i];
        const double m = (placed[a].nearness + placed[b].nearness) / 2;
        const QPointF mid = (placed[a].at + placed[b].at) / 2;
        // Edges bend towards the centre by 18 percent of the way, with a slight sway whose phase
        // depends on i, so they do not move in step.
        const QPointF control = mid + (centre - mid) * 0.18
            + QPointF(r * 0.012 * std::sin(0.9 * t + i), r * 0.012 * std::cos(0.8 * t + i));
        QPainterPath curve(placed[a].at);
        curve.quadTo(control, placed[b].at);
        // Squaring m lets distant edges fade quickly: before breathing and energy, alpha is 0.5 at
        // the front and 0.08 at the back.
        const QColor c = orbAlpha(hue((net.hues[a] + net.hues[b]) / 2), (0.42 * m * m + 0.08) * breathing * (1 + 0.5 * e));
        p.setPen(QPen(c, (0.6 + 0.8 * m) * W, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(curve);
    }
    p.setPen(Qt::NoPen);
    for (size_t i = 0; i < placed.size(); ++i) {
        // Each node twinkles between 0.5 and 1, with a phase shifted by its index.
        const double s = 0.75 + 0.25 * std::sin(1.7 * i + 2.3 * t), m = placed[i].nearness;
        const QColor c = hue(net.hues[i]);
        const double halo = (m + 0.5) * 0.045 * r, core = std::max((m + 0.5) * 0.013 * r, 0.8);
        p.setBrush(orbAlpha(c, 0.1 * s * m));
        p.drawEllipse(placed[i].at, halo, halo);
        p.setBrush(orbAlpha(c, s * (0.7 * m + 0.25)));
        p.drawEllipse(placed[i].at, core, core);
    }

    // Pulses keep their own speed and route: the generator starts afresh each frame.
    const int pulses = D < 72 ? 3 : D < 180 ? 7 : 16;
    auto next = generator(quint32(3 * net.points.size()));
    const int edges = int(net.edges.size());
    for (int k = 0; k < pulses && edges > 0; ++k) {
        const double u1 = next(), u2 = next(), u3 = next();
        const int base = int(edges * u1);
        // The whole part of q counts the edges a pulse has finished and the fraction is its place
        // on the current one: 4.35 means 35 percent along after four hops.
        const double q = (0.35 + 0.5 * u3) * t + u2;
        const double hop = std::floor(q), f = q - hop;
        // Each hop moves seven edges on in the list: hop 4 from base 5 among 30 edges gives 33, so
        // 3. The second modulo keeps the index valid when the time is negative.
        const int index = int(((long long)(7 * hop) + base) % edges + edges) % edges;
        const auto [a, b] = net.edges[index];
        const QPointF at = placed[a].at + (placed[b].at - placed[a].at) * f;
        const double m = placed[a].nearness + (placed[b].nearness - placed[a].nearness) * f;
        const QColor c = hue(net.hues[a] + (net.hues[b] - net.hues[a]) * f);
        radial(p, at, 0, (0.04 * m + 0.05) * r, {{0, rgba(255, 255, 255, 0.55 * m + 0.2)},
                                                    {0.25, orbAlpha(c, 0.55 * m + 0.15)}, {1, orbAlpha(c, 0)}});
    }

    // Black adds nothing in the additive mode, so the dark edge needs normal blending.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    radial(p, centre, 0.5 * r, r, {{0, rgba(0, 0, 0, 0)}, {0.75, rgba(0, 0, 0, 0.45)}, {1, rgba(0, 0, 0, 0.8)}});

    p.setCompositionMode(QPainter::CompositionMode_Plus);
    // A wide faint band lies under a narrow bright one, which is at least 1 unit wide so it
    // survives at icon sizes.
    rim(p, D, 0.1 * r, clamp01(0.07 + 0.05 * pulse + 0.1 * e));
    rim(p, D, std::max(0.022 * r, 1.0), clamp01(0.4 + 0.15 * pulse + 0.2 * e));
    radial(p, QPointF(r, 1.95 * r), 0, 0.7 * r,
        {{0, rgba(84, 214, 230, 0.12 + 0.06 * pulse)}, {1, rgba(84, 214, 230, 0)}});

    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The inner save keeps the tilt and the flattening, which turn the round glow into a slanted
    // ellipse, away from the highlights after it.
    p.save();
    p.translate(0.7 * r, 0.54 * r);
    p.rotate(-0.6 * 180 / orbPi);
    p.scale(1, 0.42);
    radial(p, QPointF(0, 0), 0, 0.5 * r, {{0, rgba(255, 255, 255, 0.2)}, {0.5, rgba(255, 255, 255, 0.06)},
                                             {1, rgba(255, 255, 255, 0)}});
    p.restore();
    QPainterPath highlight;
    const QRectF box(r - 0.9 * r, r - 0.9 * r, 1.8 * r, 1.8 * r);
    // Qt counts angles anticlockwise; the arc runs 1.08π to 1.42π clockwise on screen.
    highlight.arcMoveTo(box, -1.08 * 180);
    // Starts at -194.4 degrees and sweeps -61.2, along the upper left. The move before it matters:
    // arcTo() alone would draw a line from the origin to the arc.
    highlight.arcTo(box, -1.08 * 180, -(1.42 - 1.08) * 180);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(rgba(255, 255, 255, 0.22), std::max(0.018 * r, 1.0), Qt::SolidLine, Qt::RoundCap));
    p.drawPath(highlight);
    radial(p, QPointF(0.62 * r, 0.56 * r), 0, 0.07 * r, {{0, rgba(255, 255, 255, 0.55)}, {1, rgba(255, 255, 255, 0)}});
    p.restore();
}

QImage image(int pixels, double time)
{
    // A size out of range or a failed allocation gives a null image, which callers can test with
    // isNull().
    if (pixels <= 0 || pixels > 16384)
        return {};
    QImage out(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return {};
    // A new QImage holds undefined pixels, and the corners outside the circle are never painted.
    out.fill(Qt::transparent);
    QPainter p(&out);
    draw(p, QRectF(0, 0, pixels, pixels), time, 0);
    return out;
}

QIcon appIcon()
{
    static const QIcon icon = [] {
        QIcon made;
        // Each size is drawn afresh rather than scaled, since detail depends on width: 64 has 18
        // nodes, 128 has 34 and 256 has 68. Pixmaps need a running QGuiApplication, so the first
        // call must come after it is created.
        for (const int pixels : {16, 20, 24, 32, 40, 48, 64, 128, 256})
            made.addPixmap(QPixmap::fromImage(image(pixels)));
        return made;
    }();
    return icon;
}

QIcon applicationIcon()
{
    const QIcon own = QGuiApplication::windowIcon();
    return own.isNull() ? appIcon() : own;
}

} // namespace VarnokOrb

LiveOrbView::LiveOrbView(qreal size, QWidget* parent)
    : QWidget(parent)
    , started_(Clock::shared().elapsedMs())
{
    setFixedSize(int(std::lround(size)), int(std::lround(size)));
    setAttribute(Qt::WA_TranslucentBackground);
    timer_.setTimerType(Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this, &LiveOrbView::tick);
}

// The offset makes the first frame show the orb at 2.4 seconds.
double LiveOrbView::time() const { return double(Clock::shared().elapsedMs() - started_) / 1000.0 + 2.4; }

void LiveOrbView::setLive(bool live)
{
    if (live == live_)
        return;
    live_ = live;
    run();
}

// Decides in one place whether the timer runs. Stopping first makes repeated calls harmless, and
// the update() paints a current frame even when the orb then stands still.
void LiveOrbView::run()
{
    timer_.stop();
    update();
    // isVisible holds only while every ancestor up to the window is shown.
    if (live_ && isVisible() && !VKMotion::isStill())
        timer_.start(1000 / 15);
}

void LiveOrbView::tick()
{
    // A minimised window still counts as visible in Qt, so it is checked apart. The timer keeps
    // running, so drawing resumes by itself once the window is restored.
    const QWidget* top = window();
    if (top && top->isVisible() && !top->isMinimized())
        update();
}

void LiveOrbView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    run();
}

void LiveOrbView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Only the repaints stop; time() keeps counting, so the orb reappears further along.
    timer_.stop();
}

void LiveOrbView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    VarnokOrb::draw(p, QRectF(rect()), time(), energy_);
}
