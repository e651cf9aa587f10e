// What the map does with the pointer and the camera: the spotlight, hovering
// with its card, clicks that tick folders and files, panning, zooming and the
// camera's short flights.
#include "views/FolderMap.h"

#include "core/Clock.h"
#include "design/VKMotion.h"
#include "reading/FileNamer.h"
#include "views/FolderMapItems.h"
#include "views/MapOverlay.h"
#include "views/PreviewCard.h"

#include <QApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QStyleHints>
#include <QWheelEvent>
#include <cmath>
#include <limits>

using namespace FolderMapItems;

namespace {

// zoomAbout clamps to these two limits. flyTo does not clamp, so its callers keep within them
// themselves: fit asks for 1, a double-click for 1.6 to 3.0 and showcase for 2.2.
constexpr double minZoom = 0.4;
constexpr double maxZoom = 4.0;

} // namespace

QPointF FolderMap::freeCentre() const
{
    // Where the constellation stands with no zoom or pan: the middle of the
    // free part of the map, clear of the overlay's corner.
    return middle();
}

void FolderMap::spotlight(const std::optional<QUuid>& bucketID)
{
    // Compared before lit_ is overwritten. The discs are updated on each call, but wake runs only
    // when the lit folder really changed.
    const bool changed = lit_ != bucketID;
    lit_ = bucketID;
    for (auto& [id, hub] : hubs_) {
        // A disabled folder stays at 0.35 even while it is the lit one. An enabled one is at full
        // strength when nothing or itself is lit, and at 0.3 while another is.
        const double target = !hub->bucket.isEnabled ? 0.35 : (!bucketID || *bucketID == id ? 1.0 : 0.3);
        HubDisc* disc = hub->disc;
        disc->setGlow(bucketID && *bucketID == id ? 26 : 14);
        // The fade starts from the opacity the disc has at this moment, so a spotlight that moves
        // on in mid-fade causes no jump.
        const double from = disc->opacity();
        if (VKMotion::isStill() || from == target)
            disc->setOpacity(target);
        else
            animate(QStringLiteral("lit:") + id.toString(), 0.2, [disc, from, target](double t) { disc->setOpacity(from + (target - from) * t); });
    }
    render();
    if (changed)
        wake();
}

// Takes scene coordinates, so the 6 units of grace around the rim grow and shrink with the zoom: a
// hub of radius 20 is hit at distances below 26. Where two hubs overlap, the first in the order of
// hubs_ wins, not the nearer one.
std::optional<QUuid> FolderMap::hubAt(QPointF world) const
{
    for (const auto& [id, hub] : hubs_) {
        const QPointF d = world - hub->position;
        if (std::pow(hub->radius + 6, 2) > d.x() * d.x() + d.y() * d.y())
            return id;
    }
    return std::nullopt;
}

std::optional<QUuid> FolderMap::nodeAt(QPointF world) const
{
    // Dots are hit as squares, not circles: half a side plus 2 units of grace in each direction.
    const double half = dotSide() * 0.5 + 2;
    for (auto it = physics_.dots.constBegin(); it != physics_.dots.constEnd(); ++it) {
        const QPointF d = world - it->position;
        if (std::abs(d.x()) < half && std::abs(d.y()) < half)
            return it.key();
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- hover

void FolderMap::hoverAt(QPointF view)
{
    const QPointF w = worldAt(view);
    // hoverAt doesn't write lit_ itself, spotlight does. The callback is therefore repeated with
    // each pointer move until lit_ agrees with the hub under the pointer.
    const std::optional<QUuid> hub = hubAt(w);
    if (hub != lit_ && onHoverBucket)
        onHoverBucket(hub);
    // A hub takes precedence over a dot lying beneath the same point, in the same order as
    // clickAt, so the card describes what a click would toggle.
    const std::optional<QUuid> node = hub ? std::nullopt : nodeAt(w);
    if (hovered_ != node) {
        hovered_ = node;
        wake();
    }
    if (const DariVado* found = node ? item(*node) : nullptr) {
        const DariVado& item = *found;
        const Bucket* bucket = plan_.bucket(*node);
        std::optional<QString> newName;
        if (plan_.renames && !plan_.keepNames.contains(*node) && plan_.newNames.contains(*node))
            newName = FileNamer::fileName(plan_.newNames.value(*node), item);
        // A disabled folder is left off the card, yet its id still goes to place below, which
        // keeps the card clear of that hub all the same.
        preview_->show(item, newName, bucket && bucket->isEnabled ? std::optional<Bucket>(*bucket) : std::nullopt);
        place(view, bucket ? std::optional<QUuid>(bucket->id) : std::nullopt);
        return;
    }
    if (hub && hubs_.count(*hub)) {
        const Bucket& bucket = hubs_.at(*hub)->bucket;
        int count = 0;
        for (const QUuid& id : bucket.itemIDs)
            count += plan_.unticked.contains(id) ? 0 : 1;
        std::vector<DariVado> strip;
        // Looks at the first six ids only. An id without a file makes the strip shorter; no later
        // file takes its place.
        for (size_t i = 0; i < bucket.itemIDs.size() && i < 6; ++i)
            if (const DariVado* file = item(bucket.itemIDs[i]))
                strip.push_back(*file);
        preview_->show(bucket, count, strip);
        place(view, hub);
        return;
    }
    preview_->hide();
}

// Works in viewport coordinates throughout: scene positions go through viewPoint and the hub's
// radius is multiplied by the zoom. Every candidate spot is first clamped to the map, then ranked
// by what it covers and how far it lies from the pointer.
void FolderMap::place(QPointF p, const std::optional<QUuid>& describedHub)
{
    preview_->raise();
    const QSize size = preview_->sizeHint();
    const double W = viewport()->width(), H = viewport()->height();
    // The hub the card tells of, with its name: the card's sides stand clear of it.
    QRectF kept(p, QSizeF());
    if (describedHub)
        if (auto found = hubs_.find(*describedHub); found != hubs_.end()) {
            const Hub& hub = *found->second;
            const double rim = (hub.radius + 4) * zoom_;
            kept = QRectF(viewPoint(hub.position) - QPointF(rim, rim), QSizeF(2 * rim, 2 * rim));
            if (hub.label->isVisible()) {
                // The label's size is used without the zoom, unlike the hub's rim, and is centred
                // on the label's position. The extra 16 points extend the kept area below the
                // name.
                const QSizeF named = hub.label->size();
                kept |= QRectF(viewPoint(hub.label->pos()) - QPointF(named.width(), named.height()) / 2, QSizeF(named.width(), named.height() + 16));
            }
            // Takes the pointer into the kept area. This relies on QSizeF() being -1 by -1: a
            // rectangle of 0 by 0 counts as null, and the union would ignore it.
            kept |= QRectF(p, QSizeF());
        }
    // Each side clears the pointer by 22 points and the kept area by 8, whichever is further out.
    // With the pointer at x 100 and the hub's right edge at 130, the card starts at 138, not 122.
    const double right = std::max(p.x() + 22, kept.right() + 8), left = std::min(p.x() - size.width() - 22, kept.left() - size.width() - 8);
    const bool after = right + size.width() <= W - rightInset_ - 8;
    const double near = after ? right : left;
    const double far = after ? left : right;
    // The card keeps the overlay's 16 points from the map's edges.
    const auto at = [&](double x, double y) {
        // The lower bound is applied last, so a card too large for the map keeps its top left
        // corner at 16 and runs over on the far side.
        return QRectF(std::max(std::min(x, W - rightInset_ - size.width() - 16), 16.0), std::max(std::min(y, H - size.height() - 16), 16.0),
            size.width(), size.height());
    };
    // What else the card would hide: the score overlay (twice as bad), the
    // other hubs with their names, and the family titles.
    const auto hides = [&](const QRectF& spot) {
        const auto covered = [&](const QRectF& box) {
            const QRectF cut = box.intersected(spot);
            return cut.isValid() ? cut.width() * cut.height() : 0.0;
        };
        double cover = labelCover(spot, describedHub);
        if (!hud_->isHidden())
            cover += 2 * covered(QRectF(hud_->geometry().translated(-viewport()->pos())));
        for (const QRectF& title : titleBoxes())
            cover += covered(title);
        return cover;
    };
    // Beside the pointer, after it first, then before it, below, above or
    // level with it; also against the map's edges on either side, where a
    // spot beside the pointer would lie on a neighbouring hub. The spot that
    // hides least wins, the nearer of two that hide about as much; never one
    // under the pointer itself.
    const double xs[] {near, far, W - rightInset_ - size.width() - 16, 16};
    const double ys[] {p.y() + 18, p.y() - size.height() - 18, p.y() - size.height() / 2.0, kept.bottom() + 8, kept.top() - size.height() - 8};
    // The fallback if every candidate below is skipped for lying under the pointer.
    QRectF chosen = at(near, p.y() + 18);
    double best = std::numeric_limits<double>::infinity();
    for (const double y : ys)
        for (const double x : xs) {
            const QRectF spot = at(x, y);
            // Clamping can push a spot back over the pointer near an edge, so this is tested on
            // the clamped rectangle, with 6 points to spare.
            if (spot.adjusted(-6, -6, 6, 6).contains(p))
                continue;
            // The gap is zero along an axis where the pointer lies within the card's span. A card
            // 22 points to the right and 18 below is about 28 away, which adds about 114 to its
            // rank.
            const QPointF gap(std::max({spot.left() - p.x(), 0.0, p.x() - spot.right()}), std::max({spot.top() - p.y(), 0.0, p.y() - spot.bottom()}));
            // A label's worth of cover outweighs about 250 points of distance.
            const double rank = hides(spot) + 4 * std::hypot(gap.x(), gap.y());
            // Strictly less, so among equal ranks the earlier candidate stays: the order of xs and
            // ys is the order of preference.
            if (rank < best) {
                best = rank;
                chosen = spot;
            }
        }
    preview_->setGeometry(chosen.toRect());
}

void FolderMap::leaveEvent(QEvent* event)
{
    QGraphicsView::leaveEvent(event);
    hovered_.reset();
    preview_->hide();
    if (onHoverBucket)
        onHoverBucket(std::nullopt);
}

// ---------------------------------------------------------------- press, drag, click

void FolderMap::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        if (const auto dot = nodeAt(worldAt(event->position())); dot && onCheckItems) {
            onCheckItems({*dot});
            event->accept();
            return;
        }
        QGraphicsView::mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // A set dragStart_ is what tells mouseMoveEvent that the button is down; without it, a move
    // counts as hovering.
    dragStart_ = event->position();
    dragLast_ = event->position();
    dragged_ = false;
}

void FolderMap::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF p = event->position();
    if (!dragStart_) {
        hoverAt(p);
        return;
    }
    const QPointF delta = p - dragLast_;
    // Advances even while the movement is below the 4 point threshold. The travel spent reaching
    // it is never panned, so the map doesn't jump when the drag begins.
    dragLast_ = p;
    if (!dragged_ && std::hypot(p.x() - dragStart_->x(), p.y() - dragStart_->y()) < 4)
        return;
    dragged_ = true;
    preview_->hide();
    pan_ += delta;
    applyZoom();
    viewport()->setCursor(Qt::ClosedHandCursor);
}

void FolderMap::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Both answers are needed before dragStart_ is reset. After a double-click it is already
    // empty, so the second release counts as neither click nor pan.
    const bool click = dragStart_ && !dragged_;
    const bool panned = dragStart_ && dragged_;
    dragStart_.reset();
    viewport()->setCursor(Qt::ArrowCursor);
    if (click)
        clickAt(event->position());
    if (panned)
        placeLabels(); // names come back inside the part of the map now seen
}

void FolderMap::clickAt(QPointF view)
{
    const QPointF w = worldAt(view);
    std::function<void()> toggle;
    if (const auto hub = hubAt(w)) {
        if (onToggleBucket)
            toggle = [this, id = *hub] { onToggleBucket(id); };
    } else if (const auto dot = nodeAt(w)) {
        if (onToggleItem)
            toggle = [this, id = *dot] { onToggleItem(id); };
    }
    if (!toggle)
        return;
    // The toggle waits out the double-click interval: a double-click zooms in
    // and leaves the folder or file as it was.
    pendingToggle_ = std::move(toggle);
    // The timer can't be recalled, so it carries a number instead: it acts only while
    // pendingToggleRun_ still holds that number. A double-click sets it to 0, which no run started
    // here matches.
    const int run = pendingToggleRun_ = ++runs_;
    Clock::shared().after(QGuiApplication::styleHints()->mouseDoubleClickInterval(), this, [this, run] {
        if (run == pendingToggleRun_)
            sendToggle();
    });
}

void FolderMap::sendToggle()
{
    // The pending state is emptied before the call, so a toggle that leads back into this class
    // finds nothing left to send twice.
    pendingToggleRun_ = 0;
    const std::function<void()> toggle = std::move(pendingToggle_);
    pendingToggle_ = nullptr;
    if (toggle)
        toggle();
}

void FolderMap::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Drops the toggle that the first click's release has queued.
    pendingToggleRun_ = 0;
    pendingToggle_ = nullptr;
    dragStart_.reset();
    const QPointF w = worldAt(event->position());
    const auto hub = hubAt(w);
    if (!hub) {
        fit();
        return;
    }
    const Hub& found = *hubs_.at(*hub);
    const double r = found.radius;
    // Aims for a radius of 140 points on screen: 70 gives a zoom of 2, while 100 would give 1.4
    // and is raised to 1.6. The branch for small hubs also keeps a radius of zero out of the
    // division.
    const double z = r < 20 ? 3.0 : std::clamp(140 / r, 1.6, 3.0);
    flyTo(z, found.position);
}

// ---------------------------------------------------------------- zoom and pan

void FolderMap::zoomAbout(QPointF anchor, double factor)
{
    const double z = std::clamp(factor * zoom_, minZoom, maxZoom);
    if (z == zoom_)
        return;
    // Keeps the scene point under the anchor where it is, and needs the old zoom_, so it must come
    // before the assignment. With anchor 100, pan 0 and zoom going from 1 to 2, pan becomes -100,
    // and scene point 100 still lands at 200 - 100 = 100.
    pan_ = anchor - z * (anchor - pan_) / zoom_;
    zoom_ = z;
    applyZoom();
    placeLabels();
}

void FolderMap::wheelEvent(QWheelEvent* event)
{
    preview_->hide();
    const bool precise = !event->pixelDelta().isNull();
    const bool command = event->modifiers() & Qt::ControlModifier;
    if (precise && !command) {
        pan_ += QPointF(event->pixelDelta());
        applyZoom();
        // A trackpad pans in many small steps: the names move once it rests.
        const int run = panRun_ = ++runs_;
        // Each step renews panRun_, so of all the waiting timers only the last one's number still
        // fits.
        Clock::shared().after(250, this, [this, run] {
            if (run == panRun_)
                placeLabels();
        });
        event->accept();
        return;
    }
    // A usual wheel notch reports 120, so it counts as 1 and zooms by 8 percent; with pixel
    // deltas, each pixel gives 1 percent. A large step backwards can make the factor negative,
    // which the clamp in zoomAbout turns into the smallest zoom.
    const double delta = precise ? event->pixelDelta().y() : event->angleDelta().y() / 120.0;
    zoomAbout(event->position(), 1 + delta * (precise ? 0.01 : 0.08));
    event->accept();
}

bool FolderMap::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            preview_->hide();
            // The gesture's value is the change since the last event, so 0.1 means a factor of
            // 1.1.
            zoomAbout(gesture->position(), 1 + gesture->value());
            return true;
        }
    }
    return QGraphicsView::viewportEvent(event);
}

void FolderMap::zoomIn() { zoomAbout(freeCentre(), 1.35); }

// The exact inverse of zoomIn, so one step each way restores the zoom unless a limit cut one
// short.
void FolderMap::zoomOut() { zoomAbout(freeCentre(), 1 / 1.35); }

void FolderMap::fit()
{
    // A card pinned to a file of the close-up would point at the wrong place
    // once the whole map is shown.
    preview_->hide();
    // With zoom 1 about the free centre, flyTo's end pan works out to zero.
    flyTo(1, freeCentre());
}

void FolderMap::flyTo(double zoom, QPointF centre)
{
    // A scene point appears at point * zoom + pan; solved here for the pan that brings centre to
    // the free centre.
    const QPointF endPan = freeCentre() - centre * zoom;
    // Stops a flight under way: its next tick finds another number and returns without touching
    // the view.
    flyRun_ = 0;
    if (VKMotion::isStill()) {
        zoom_ = zoom;
        pan_ = endPan;
        applyZoom();
        placeLabels();
        return;
    }
    const double startZoom = zoom_;
    const QPointF startPan = pan_;
    auto progress = std::make_shared<double>(0);
    const int run = flyRun_ = ++runs_;
    auto tick = std::make_shared<std::function<void()>>();
    *tick = [this, run, progress, startZoom, startPan, zoom, endPan, tick] {
        if (run != flyRun_)
            return;
        *progress = std::min(*progress + 1.0 / 12, 1.0);
        // Eases out: halfway through the time, 0.875 of the way is done. About twelve ticks of 33
        // ms make a flight of some 0.4 seconds.
        const double e = 1 - std::pow(1 - *progress, 3);
        zoom_ = startZoom + (zoom - startZoom) * e;
        pan_ = startPan + (endPan - startPan) * e;
        applyZoom();
        if (*progress >= 1) {
            flyRun_ = 0;
            // The names were placed for where the flight began: they find their places in the new view.
            placeLabels();
            return;
        }
        Clock::shared().after(33, this, *tick);
    };
    Clock::shared().after(33, this, *tick);
}

void FolderMap::showcase()
{
    const Hub* fullest = nullptr;
    for (const QUuid& id : hubOrder_)
        if (auto found = hubs_.find(id); found != hubs_.end())
            if (!fullest || found->second->bucket.itemIDs.size() > fullest->bucket.itemIDs.size())
                fullest = found->second.get();
    if (!fullest)
        return;
    flyTo(2.2, fullest->position);
    // Copied, because the hub behind fullest may be gone by the time the timer fires.
    const Bucket bucket = fullest->bucket;
    // 700 ms outlasts the flight, so viewPoint below places the card for the view at rest.
    Clock::shared().after(700, this, [this, bucket] {
        for (const QUuid& id : bucket.itemIDs) {
            // Files without a dot are passed over; the first one that has a dot ends the search.
            if (!physics_.dots.contains(id))
                continue;
            if (const DariVado* found = item(id)) {
                const DariVado& item = *found;
                std::optional<QString> newName;
                if (plan_.newNames.contains(id))
                    newName = FileNamer::fileName(plan_.newNames.value(id), item);
                preview_->show(item, newName, bucket);
                place(viewPoint(physics_.dots.value(id).position), bucket.id);
            }
            return;
        }
    });
}
