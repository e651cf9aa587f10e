/*
 * Lays out the folders' tiles on a circle and flies small marks for surveyed files into them. A
 * survey goes to its tile and becomes motes; spin starts the frame loop, and each tick has place
 * work out every mote's position from its birth time before a repaint. The loop rests once the
 * motes have landed and the sweep's time is up, then the sweep fades in a few frames of its own.
 * Timers, motes and tiles share one clock in seconds, and a tile is pinged when the sweep passes
 * it or a mote arrives.
 */
#include "panels/RadarView.h"

#include "cloud/RemoteAccounts.h"
#include "core/Clock.h"
#include "design/VKMotion.h"
#include "design/VarnokOrb.h"
#include "panels/RadarBlip.h"
#include "planning/FolderSurvey.h"
#include "reading/Thumbnails.h"

#include <QConicalGradient>
#include <QFileInfo>
#include <QLineF>
#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double radarFrameMs = 1000.0 / 30.0;
constexpr double fadeReach = 18; // how far from a tile a passing file starts to fade

double frac(double x) { return x - std::floor(x); }
// Cubic ease-out, quick first and slow at the end: ease(0.5) is 0.875. Values outside 0 to 1 are
// clamped.
double ease(double x)
{
    const double c = std::clamp(x, 0.0, 1.0);
    return 1 - (1 - c) * (1 - c) * (1 - c);
}

} // namespace

RadarView::RadarView(QThreadPool* thumbnails, QWidget* parent)
    : QWidget(parent)
    , style_(RadarStyle::chosen())
    , started_(now())
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setMinimumSize(320, 320);
    // Without a thread pool there is no loader, and the sample files keep their type icons.
    if (thumbnails)
        thumbnails_ = std::make_unique<Thumbnails>(*thumbnails);
    connect(&RadarStyle::notices(), &RadarStyle::changed, this, &RadarView::styleChanged);
    connect(&VK::Hub::shared(), &VK::Hub::changed, this, qOverload<>(&QWidget::update));
}

RadarView::~RadarView() = default;

double RadarView::now() { return Clock::shared().elapsedMs() / 1000.0; }

// Six points stay free at the edge. In a very small view this is zero or less, which paintEvent
// checks for.
double RadarView::radius() const { return std::min(width(), height()) / 2.0 - 6; }

// Bearings run clockwise in degrees with 0 at the top, hence the shift by 90; with y growing
// downwards, bearing 90 points right. The distance is a share of the radius and may exceed 1, as
// in the orbits style.
QPointF RadarView::point(double bearing, double distance) const
{
    const double theta = (bearing - 90) * M_PI / 180;
    const double r = radius() * distance;
    return {width() / 2.0 + r * std::cos(theta), height() / 2.0 + r * std::sin(theta)};
}

// Grows with the square root, so a crowded folder does not flood the radar: 1 file gives 2 dots,
// 10 give 6, and from 26 on it stays at 9.
int RadarView::dotsFor(int count) { return count <= 0 ? 0 : std::min(9, int(std::ceil(1.6 * std::sqrt(double(count))))); }

double RadarView::sweepAngle(double at) const { return 360 * frac((at - started_) / period); }

// A negative time means not set. The hide time is looked at first, so a fade-out wins over a
// fade-in, and with neither set there is no sweep.
double RadarView::sweepOpacity() const
{
    const double t = now();
    if (sweepHiddenAt_ >= 0)
        return std::max(0.0, 1 - (t - sweepHiddenAt_) / VKMotion::fadeOut);
    if (sweepShownAt_ >= 0)
        return std::clamp((t - sweepShownAt_) / VKMotion::base, 0.0, 1.0);
    return 0;
}

void RadarView::setFolders(const std::vector<MainFolder>& folders)
{
    folders_ = folders;
    layoutBlips();
}

void RadarView::layoutBlips()
{
    for (const MainFolder& folder : folders_) {
        // A tile already made for this url is kept with its count and ring, so this can run on
        // each resize and show.
        if (blips_.contains(folder.url))
            continue;
        auto* made = new RadarBlip(folder, this);
        const QPointer<RadarView> self(this);
        // The folder is captured by value, since folders_ may be replaced while the tile lives on.
        made->onPick = [self, folder] {
            if (self && self->onPick)
                self->onPick(folder);
        };
        made->setVisible(true);
        blips_.insert(folder.url, made);
    }
    for (const MainFolder& folder : folders_) {
        if (RadarBlip* tile = blips_.value(folder.url)) {
            // Moves the tile so that its ring's centre, not its corner, sits at 0.72 of the
            // radius. The motes fly to the same point, so the two numbers must agree.
            const QPointF at = point(folder.bearing, 0.72) - QPointF(RadarBlip::size.width() / 2.0, RadarBlip::tileCentre);
            tile->setGeometry(QRect(at.toPoint(), RadarBlip::size));
        }
    }
}

// Deletes tiles and motes but keeps folders_, so the next layout makes fresh tiles that wait for
// their surveys.
void RadarView::resetBlips()
{
    for (RadarBlip* tile : std::as_const(blips_))
        delete tile;
    blips_.clear();
    motes_.clear();
    update();
}

void RadarView::show(const FolderSurvey& survey, const QString& folder)
{
    if (RadarBlip* tile = blips_.value(folder))
        tile->show(survey);
    const auto listed = std::find_if(folders_.begin(), folders_.end(), [&](const MainFolder& f) { return f.url == folder; });
    if (listed != folders_.end())
        addMotes(*listed, survey);
    spin();
    // With no frame loop running, as in a hidden view, no tick will place the new motes. Placing
    // them here puts them to rest at once.
    if (!ticking_ || VKMotion::isStill())
        place(now());
}

void RadarView::scanning(const QString& folder)
{
    if (RadarBlip* tile = blips_.value(folder))
        tile->scanning();
    spin();
}

void RadarView::unavailable(const QString& folder)
{
    if (RadarBlip* tile = blips_.value(folder))
        tile->unavailable();
}

void RadarView::addMotes(const MainFolder& folder, const FolderSurvey& survey)
{
    // A new survey replaces the folder's earlier motes instead of adding to them.
    std::erase_if(motes_, [&](const Mote& m) { return m.folder == folder.url; });
    // What the four groups leave over, never below zero: 50 files with 20 screenshots, 10 pictures
    // and 5 documents leave 15.
    const int others = std::max(0, survey.files - survey.screenshots - survey.pictures - survey.documents - survey.installers);
    const std::array<int, 5> counts {survey.screenshots, survey.pictures, survey.documents, survey.installers, others};
    const double t = now();
    const bool still = VKMotion::isStill();
    int n = 0;
    for (int g = 0; g < 5; ++g) {
        for (int k = dotsFor(counts[size_t(g)]); k > 0; --k) {
            // The seed depends on the bearing and the running number alone, so the same survey
            // scatters its dots the same way each time. The sine lines below turn it into two
            // values from 0 up to 1: a sets the delay and the angle, b the depth, the speed or the
            // side of a curve, depending on the style.
            const double s = folder.bearing * 0.37 + n;
            Mote mote;
            mote.bearing = folder.bearing;
            mote.kind = g;
            mote.a = frac(std::sin(12.9898 * s) * 43758.5453);
            mote.b = frac(std::sin(78.233 * s + 1.7) * 43758.5453);
            // Each dot is born 0.02 seconds after the one before, so they do not start as one
            // block.
            mote.born = t + 0.02 * n;
            mote.folder = folder.url;
            mote.landed = still;
            mote.serial = ++serial_;
            motes_.push_back(std::move(mote));
            ++n;
        }
    }
    const int m = int(survey.samples.size());
    for (int i = 0; i < m; ++i) {
        const RadarSample& sample = survey.samples[size_t(i)];
        Mote mote;
        mote.bearing = folder.bearing;
        mote.kind = sample.group;
        // Samples are spread evenly instead of scattered, so the larger cards overlap less. Four
        // samples get 0.185, 0.395, 0.605 and 0.815.
        mote.a = (i + 0.5) / m * 0.84 + 0.08;
        mote.b = frac(std::sin(31.7 * i + folder.bearing) * 43758.5453);
        mote.born = t + 0.15;
        mote.folder = folder.url;
        mote.landed = still;
        mote.picture = true;
        mote.image = iconFor(sample.url);
        mote.serial = ++serial_;
        // Copied out before the mote is moved into the list, for the callback below.
        const quint64 serial = mote.serial;
        motes_.push_back(std::move(mote));
        // A real picture is loaded for picture files that belong to no remote account, and only
        // while the setting is on; the others keep their icon.
        if (thumbnails_ && DariVado::isPicture(sample.kind) && RadarStyle::showsPictures()
            && !RemoteAccounts::account(sample.url).has_value()) {
            const QPointer<RadarView> self(this);
            thumbnails_->load(sample.url, sample.kind, QSizeF(cardSide, cardSide), [self, serial](const QImage& picture, Thumbnails::Look look) {
                if (!self || look == Thumbnails::Look::card || picture.isNull())
                    return;
                // Finds the mote by its serial, because the list may have grown, moved or lost it
                // since the load began. If it is gone, the picture is dropped.
                for (Mote& each : self->motes_) {
                    if (each.serial == serial) {
                        each.image = Thumbnails::crop(picture, 1, look == Thumbnails::Look::pageTop);
                        each.photo = true;
                        self->update();
                    }
                }
            });
        }
    }
}

// The desktop's icon for the file's type, drawn once per type.
QImage RadarView::iconFor(const QString& path) const
{
    static QHash<QString, QImage> byType;
    // Matching by extension goes by the name alone and does not open the file.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    const QString key = type.name();
    if (const auto known = byType.constFind(key); known != byType.constEnd())
        return *known;
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("text-x-generic"));
    const QImage image = icon.isNull() ? QImage() : icon.pixmap(64, 64).toImage();
    // An empty image is remembered too, so a type without an icon is not looked up again;
    // paintEvent then draws nothing for it.
    byType.insert(key, image);
    return image;
}

void RadarView::spin()
{
    // Each call moves the end of the run forward, so surveys that follow one another keep the
    // radar turning.
    sweepUntil_ = now() + runSeconds;
    if (VKMotion::isStill()) {
        place(now());
        update();
        return;
    }
    if (!ticking_ && isVisible())
        startTicking();
    if (style_ == RadarStyle::Kind::sonar && ticking_ && width() > 0 && (sweepShownAt_ < 0 || sweepHiddenAt_ >= 0)) {
        // Dates the fade-in back so that it begins at the present opacity: a sweep that has faded
        // to 0.4 resumes at 0.4 instead of blinking. It has to be read before the hide time is
        // cleared on the next line.
        sweepShownAt_ = now() - VKMotion::base * sweepOpacity();
        sweepHiddenAt_ = -1;
    }
}

void RadarView::startTicking()
{
    ticking_ = true;
    fading_ = false;
    Clock::shared().after(qint64(radarFrameMs), this, [this] { tick(); });
}

void RadarView::tick()
{
    // A frame queued before the radar stopped or was hidden ends the chain here.
    if (!ticking_)
        return;
    const double t = now();
    const bool allLanded = std::all_of(motes_.begin(), motes_.end(), [](const Mote& m) { return m.landed; });
    if (allLanded && t > sweepUntil_) {
        rest();
        return;
    }
    if (style_ == RadarStyle::Kind::sonar) {
        const double angle = sweepAngle(t);
        const double h = lastAngle_;
        for (const MainFolder& folder : folders_) {
            const double b = folder.bearing;
            // Did the edge cross this bearing since the last frame? The second case handles the
            // wrap past 360: from 350 to 10, bearings 355 and 5 count and 180 does not. One end is
            // open, so a tile on a frame's border is pinged once.
            const bool passed = angle >= h ? (h < b && b <= angle) : (b > h || b <= angle);
            if (passed)
                if (RadarBlip* tile = blips_.value(folder.url))
                    tile->ping();
        }
        lastAngle_ = angle;
    }
    place(t);
    update();
    Clock::shared().after(qint64(radarFrameMs), this, [this] { tick(); });
}

void RadarView::rest()
{
    // Cleared before place runs, which makes place hide the motes instead of moving them.
    ticking_ = false;
    place(now());
    // Other styles have no sweep showing, so they skip the fade.
    if (sweepOpacity() > 0) {
        sweepHiddenAt_ = now();
        sweepShownAt_ = -1;
        fadeFrames();
    }
    update();
}

// A few frames to fade the sweep out after the radar came to rest.
void RadarView::fadeFrames()
{
    if (fading_)
        return;
    fading_ = true;
    Clock::shared().after(qint64(radarFrameMs), this, [this] {
        fading_ = false;
        update();
        // Stops when the sweep is gone or when the frame loop has taken over again.
        if (!ticking_ && sweepOpacity() > 0)
            fadeFrames();
    });
}

void RadarView::styleChanged()
{
    style_ = RadarStyle::chosen();
    sweepShownAt_ = -1;
    sweepHiddenAt_ = -1;
    const double t = now();
    for (Mote& mote : motes_) {
        // Every mote is reborn now, so the files already shown fly once more in the new style.
        // Their own delays in place still spread them out.
        mote.born = t;
        mote.landed = false;
    }
    spin();
    update();
}

void RadarView::travel(Mote& mote, QPointF from, double progress, QPointF target) const
{
    const double k = ease(progress);
    const QPointF d = target - from;
    // At least 1, so a mote that starts on its target does not divide by zero below.
    const double j = std::max(std::hypot(d.x(), d.y()), 1.0);
    // Bends the path sideways by up to 14 points, with no bend at either end; b picks the side.
    // The widest point is at k = 0.5, which the easing reaches after about a fifth of the flight.
    const double bulge = 14 * std::sin(k * M_PI) * (mote.b < 0.5 ? 1 : -1);
    mote.at = from + k * d + bulge * QPointF(-d.y(), d.x()) / j;
    // Full strength for the first 70 percent, then fading evenly: at 0.85 the opacity is 0.475.
    mote.opacity = 0.95 * (progress < 0.7 ? 1 : (1 - progress) / 0.3);
    mote.scale = 1 - 0.6 * k;
    if (progress >= 1) {
        mote.landed = true;
        mote.opacity = 0;
    }
}

void RadarView::arrived(const Mote& mote, double at)
{
    const auto last = lastArrival_.constFind(mote.folder);
    // At most one ping per folder in 0.3 seconds, so a swarm does not restart the halo with each
    // file. Arrivals at 1.0, 1.2 and 1.35 ping at 1.0 and 1.35.
    if (last != lastArrival_.constEnd() && at - *last <= 0.3)
        return;
    lastArrival_.insert(mote.folder, at);
    if (RadarBlip* tile = blips_.value(mote.folder))
        tile->ping();
}

// Position, opacity and size follow from the time given, not from the frame before, so a late or
// skipped frame does no harm.
void RadarView::place(double at)
{
    if (width() <= 0)
        return;
    const bool resting = !ticking_ || VKMotion::isStill();
    for (Mote& mote : motes_) {
        const bool wasLanded = mote.landed;
        // At rest the motes are hidden and marked landed without going through arrived, so
        // stopping pings no tile.
        if (resting) {
            mote.opacity = 0;
            mote.scale = 1;
            mote.landed = true;
            continue;
        }
        // The value a delays each mote by up to 1.6 seconds after its birth.
        const double t0 = mote.born + 1.6 * mote.a;
        const QPointF target = point(mote.bearing, 0.72);
        mote.landed = false;
        switch (style_) {
        case RadarStyle::Kind::sonar: {
            // The spot lies within 55 degrees either side of the folder, between 0.38 and 0.98 of
            // the radius.
            const double u = mote.bearing + (mote.a - 0.5) * 110;
            const QPointF spot = point(u, 0.38 + 0.6 * mote.b);
            const double sweepAt = 360 * std::fmod((t0 - started_) / period, 1.0);
            // Degrees the sweep still has to turn, clockwise, from where it stands at t0 to the
            // spot. With the sweep at 300 and the spot at 30 this is 90, so the file lights up a
            // quarter turn later. Adding 360 keeps the result from going negative.
            const double gap = std::fmod(std::fmod(u - sweepAt, 360.0) + 360, 360.0);
            const double hit = t0 + gap / 360 * period;
            const double g = at - hit;
            if (g < 0) {
                mote.at = spot;
                mote.opacity = 0;
                mote.scale = 1;
            } else if (g < 0.4) {
                mote.at = spot;
                mote.opacity = 1;
                // The flash shrinks from 1.9 to 1 in 0.4 seconds, the size at which travel takes
                // over.
                mote.scale = 1.9 - 0.9 * g / 0.4;
            } else {
                travel(mote, spot, (g - 0.4) / 1.1, target);
            }
            break;
        }
        case RadarStyle::Kind::orbits: {
            const double t = at - t0;
            // Groups 3 and 4 share a ring, so ringShares needs at least four entries.
            const double ring = ringShares[size_t(std::min(mote.kind, 3))];
            const double alpha = mote.bearing + (mote.a - 0.5) * 160;
            if (t < 0) {
                // The mote waits unseen just outside the radar, then slides in to its ring over
                // 0.6 seconds.
                mote.at = point(alpha, 1.08);
                mote.opacity = 0;
                mote.scale = 1;
            } else if (t < 0.6) {
                const double k = ease(t / 0.6);
                mote.at = point(alpha, 1.08 + (ring - 1.08) * k);
                mote.opacity = 0.95 * k;
                mote.scale = 1.3;
            } else {
                // Higher groups circle more slowly: with b at 0.5, group 0 turns 70 degrees a
                // second and group 4 turns 14. The time is capped at 1.3 seconds, so the spot
                // stands still once travel uses it as its start.
                const double angle = alpha + std::min(t - 0.6, 1.3) * 70 / (mote.kind + 1) * (0.85 + 0.3 * mote.b);
                const QPointF spot = point(angle, ring);
                if (t < 1.9) {
                    mote.at = spot;
                    mote.opacity = 0.95;
                    mote.scale = 1;
                } else {
                    travel(mote, spot, (t - 1.9) / 0.9, target);
                }
            }
            break;
        }
        case RadarStyle::Kind::galaxy: {
            const double t = at - t0;
            if (t <= 0) {
                mote.at = QPointF(width() / 2.0, height() / 2.0);
                mote.opacity = 0;
                mote.scale = 0.6;
                break;
            }
            // The whole flight takes 1.9 to 2.4 seconds, depending on b. This style ends the
            // flight itself and does not use travel.
            const double v = t / (1.9 + 0.5 * mote.b);
            if (v >= 1) {
                mote.at = target;
                mote.opacity = 0;
                mote.scale = 0.4;
                mote.landed = true;
                break;
            }
            const double k = ease(v);
            // Starts 330 degrees behind the bearing and unwinds to it; the scatter from a shrinks
            // to nothing on the way.
            const double angle = mote.bearing + (mote.a - 0.5) * 40 * (1 - k) - 330 * (1 - k);
            // Fades in over the first 15 percent of the flight and out over the last 20.
            const double w = v < 0.15 ? v / 0.15 : (v > 0.8 ? (1 - v) / 0.2 : 1);
            // Runs from 0.14 out to 0.72, the distance of the tiles.
            mote.at = point(angle, 0.14 + 0.58 * std::pow(k, 0.85));
            mote.opacity = 0.95 * w;
            mote.scale = 0.7 + 0.5 * std::sin(k * M_PI) - 0.3 * k;
            break;
        }
        }
        mote.opacity = float(mote.opacity);
        // landed is worked out afresh in each frame, so comparing it with the old value reports an
        // arrival once, not on every frame after it.
        if (mote.landed && !wasLanded)
            arrived(mote, at);
    }
}

void RadarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutBlips();
    // Mote positions are in pixels of the old size, so they are worked out again.
    place(now());
}

void RadarView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    layoutBlips();
}

void RadarView::hideEvent(QHideEvent* event)
{
    // Off screen nothing needs frames; the next survey or style change starts them again.
    ticking_ = false;
    QWidget::hideEvent(event);
}

QRectF RadarView::hubBox() const
{
    constexpr double hubRadius = 40;
    return {width() / 2.0 - hubRadius, height() / 2.0 - hubRadius, 2 * hubRadius, 2 * hubRadius};
}

void RadarView::paintEvent(QPaintEvent*)
{
    VK::Drawing drawing(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF middle(width() / 2.0, height() / 2.0);
    const double r = radius();
    if (r <= 0)
        return;

    // The rings and cross pass behind the folders' names, never through them.
    QRegion open(rect());
    // toAlignedRect rounds outwards, so no ring shows through at the edge of a name.
    for (const RadarBlip* tile : std::as_const(blips_))
        open -= tile->textBox().translated(tile->pos()).toAlignedRect();
    // The flying files pass behind the tiles too, with a little air round each
    // name: a tile's name and ring stay readable while a swarm circles past them.
    constexpr int nameAir = 5;
    QRegion flightRoom = open;
    std::vector<QRect> names;
    std::vector<QPointF> rings;
    // Four points beyond the ring's radius, which also clears its stroke.
    const int reach = RadarBlip::ringRadius + 4;
    for (const RadarBlip* tile : std::as_const(blips_)) {
        names.push_back(tile->textBox().translated(tile->pos()).toAlignedRect().adjusted(-nameAir, -nameAir, nameAir, nameAir));
        flightRoom -= names.back();
        const QPoint centre = tile->pos() + QPoint(tile->width() / 2, RadarBlip::tileCentre);
        rings.push_back(centre);
        flightRoom -= QRegion(centre.x() - reach, centre.y() - reach, 2 * reach, 2 * reach, QRegion::Ellipse);
    }
    // A file nearing a tile fades out before it gets there: none is ever seen
    // cut in half by a tile's edge or lying on its ring.
    const auto clearance = [&](const Mote& mote) {
        // Half the mote's size as drawn now, so the distance counts from its edge and not its
        // middle.
        const double half = (mote.picture ? cardSide / 2.0 : 2.5) * mote.scale;
        double nearest = std::numeric_limits<double>::max();
        for (const QRect& box : names) {
            // Zero while the mote lies within the box's width, otherwise the gap to the nearer
            // side; dy does the same for the height.
            const double dx = std::max({box.left() - mote.at.x(), 0.0, mote.at.x() - box.right()});
            const double dy = std::max({box.top() - mote.at.y(), 0.0, mote.at.y() - box.bottom()});
            nearest = std::min(nearest, std::hypot(dx, dy) - half);
        }
        for (const QPointF& centre : rings)
            nearest = std::min(nearest, QLineF(centre, mote.at).length() - reach - half);
        // Touching gives 0, 9 points away gives 0.5, and 18 or more gives 1. With no tiles the
        // distance stays huge and nothing fades.
        return std::clamp(nearest / fadeReach, 0.0, 1.0);
    };
    p.save();
    p.setClipRegion(open);
    p.setPen(QPen(QColor(VK::line()), 1));
    p.setBrush(Qt::NoBrush);
    // The same shares the orbits style flies on, so its files follow the drawn rings.
    for (double share : ringShares)
        p.drawEllipse(middle, share * r, share * r);
    if (style_ == RadarStyle::Kind::sonar) {
        p.drawLine(QPointF(middle.x() - r, middle.y()), QPointF(middle.x() + r, middle.y()));
        p.drawLine(QPointF(middle.x(), middle.y() - r), QPointF(middle.x(), middle.y() + r));
    }
    p.restore();

    // The halos of pinged tiles lie under the tiles and, like the rings, behind the names.
    p.save();
    p.setClipRegion(open);
    for (RadarBlip* tile : std::as_const(blips_)) {
        const std::optional<double> progress = tile->pingProgress();
        if (!progress)
            continue;
        // Spreads quickly and then slows. Halfway through, k is 0.75: the radius has grown from 29
        // to about 44 and the opacity has dropped from 0.9 to about 0.23.
        const double k = 1 - (1 - *progress) * (1 - *progress);
        const QPointF centre = QPointF(tile->geometry().topLeft()) + QPointF(RadarBlip::size.width() / 2.0, RadarBlip::tileCentre);
        QColor ring = tile->color();
        ring.setAlphaF(0.9 * (1 - k));
        p.setPen(QPen(ring, 1.5));
        p.drawEllipse(centre, 29 * (1 + 0.7 * k), 29 * (1 + 0.7 * k));
    }
    p.restore();

    // The sweep: a wedge that trails behind its leading edge, turning clockwise.
    if (const double shown = sweepOpacity(); shown > 0 && style_ == RadarStyle::Kind::sonar) {
        // Qt's conical gradient starts at three o'clock and runs anticlockwise, so 90 minus the
        // angle puts its start on the leading edge and its stops behind it. The colour is gone
        // after 0.28 of a turn, about 101 degrees, and the clear last stop keeps the front edge
        // sharp.
        QConicalGradient gradient(middle, 90 - sweepAngle(now()));
        QColor accent = VK::accent();
        QColor c0 = accent, c1 = accent, clear = accent;
        c0.setAlphaF(0.22);
        c1.setAlphaF(0.06);
        clear.setAlphaF(0);
        gradient.setColorAt(0, c0);
        gradient.setColorAt(0.12, c1);
        gradient.setColorAt(0.28, clear);
        gradient.setColorAt(1, clear);
        p.save();
        p.setOpacity(shown);
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        p.drawEllipse(middle, r, r);
        p.restore();
    }

    // The files in flight.
    const auto& colours = RadarStyle::kindColours();
    for (const Mote& mote : motes_) {
        if (mote.opacity <= 0)
            continue;
        p.save();
        // Set before the move and scaling below, because the region is in the view's coordinates.
        p.setClipRegion(flightRoom);
        p.setOpacity(std::min(1.0, mote.opacity) * clearance(mote));
        p.translate(mote.at);
        p.scale(mote.scale, mote.scale);
        if (!mote.picture) {
            p.setPen(Qt::NoPen);
            // The clamp keeps the group number within the five colours.
            p.setBrush(QColor(colours[size_t(std::clamp(mote.kind, 0, 4))]));
            p.drawRoundedRect(QRectF(-2.5, -2.5, 5, 5), 2.5, 2.5);
        } else {
            const QRectF card(-cardSide / 2.0, -cardSide / 2.0, cardSide, cardSide);
            if (mote.photo) {
                QPainterPath clip;
                clip.addRoundedRect(card, 6, 6);
                p.save();
                // Intersecting keeps the flight region in force; replacing the clip would let
                // photos cross the tiles.
                p.setClipPath(clip, Qt::IntersectClip);
                p.drawImage(card, mote.image);
                p.restore();
                p.setPen(QPen(QColor(255, 255, 255, 178), 1));
                p.setBrush(Qt::NoBrush);
                p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
            } else if (!mote.image.isNull()) {
                // Icons keep their proportions and are centred in the card, while photos were
                // already cropped square.
                const QSizeF fitted = QSizeF(mote.image.size()).scaled(card.size(), Qt::KeepAspectRatio);
                p.drawImage(QRectF(-fitted.width() / 2, -fitted.height() / 2, fitted.width(), fitted.height()), mote.image);
            }
        }
        p.restore();
    }

    // The hub: the program's orb on a raised disc.
    p.setPen(QPen(QColor(VK::line2()), 1));
    p.setBrush(QColor(VK::raised()));
    p.drawEllipse(hubBox());
    static QImage orb;
    const int pixels = int(std::round(52 * devicePixelRatioF()));
    // The orb is drawn again only when the screen's scale changes its pixel size, for example from
    // 52 to 104.
    if (orb.width() != pixels)
        orb = VarnokOrb::image(pixels);
    if (!orb.isNull())
        p.drawImage(QRectF(middle.x() - 26, middle.y() - 26, 52, 52), orb);
}
