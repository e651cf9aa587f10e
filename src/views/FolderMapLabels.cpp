// Where the hubs' name labels and the family titles go: beside their own hub,
// clear of the hubs, their files, each other and whatever stands over the map,
// inside the part of the map on screen. They are placed again whenever that
// part changes (a resize, a zoom, a pan, the end of a camera flight), and a
// name that has to stand off from its hub is tied to it by a thin line.
#include "views/FolderMap.h"

#include "design/VK.h"
#include "design/VKOrbLoader.h"
#include "views/FolderMapItems.h"
#include "views/FolderMapLayout.h"
#include "views/FolderMapPhysics.h"
#include "views/MapText.h"

#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QPen>
#include <algorithm>
#include <map>
#include <cmath>

namespace {

// Farther than this (in screen points) from its disc, a name gets its line.
constexpr double leaderAfter = 14;

} // namespace

QRectF FolderMap::onScreen() const { return QRectF(worldAt(QPointF()), QSizeF(viewport()->size()) / zoom_); }

FolderMapLayout::Sight FolderMap::sight() const
{
    const double k = 1 / std::max(0.1, zoom_);
    FolderMapLayout::Sight seen;
    // A few points in from the edges, and clear of a side panel.
    seen.room = onScreen().adjusted(6 * k, 6 * k, -(6 + rightInset_) * k, -6 * k);
    const QPoint origin = viewport()->pos();
    const auto inWorld = [&](const QRectF& view) { return QRectF(worldAt(view.topLeft()), view.size() * k); };
    const QWidget* covers[] {orb_, hud_, zoomButtons_};
    for (const QWidget* cover : covers)
        if (!cover->isHidden())
            seen.covered.push_back(inWorld(QRectF(cover->geometry().translated(-origin))));
    // The caption comes and goes with every line the run says: the band of
    // its widest one-line box is kept free whether or not a line shows now,
    // so names never jump with it.
    const FolderMapLayout::Frame frame = layoutFrame();
    const QRectF line = FolderMapLayout::captionBox(frame, QSizeF(FolderMapLayout::captionWidest, 17), zoomButtons_->sizeHint());
    seen.covered.push_back(inWorld(QRectF(line.left(), line.top(), line.width(), frame.bounds.height() - line.top())));
    return seen;
}

void FolderMap::placeLabels()
{
    labelsPlacedAt_ = zoom_;
    if (!leaders_) {
        leaders_ = scene_->addPath(QPainterPath());
        leaders_->setZValue(520); // over the discs and dots, under the names
    }
    std::vector<Hub*> shown;
    for (const QUuid& id : hubOrder_)
        if (auto found = hubs_.find(id); found != hubs_.end())
            shown.push_back(found->second.get());
    if (shown.empty() || viewport()->width() <= 0) {
        leaders_->setPath(QPainterPath());
        return;
    }
    const double k = 1 / std::max(0.1, zoom_);
    const FolderMapLayout::Sight seen = sight();
    std::vector<QRectF> obstacles;
    std::vector<QPointF> centres;
    for (const Hub* hub : shown) {
        obstacles.emplace_back(hub->position - QPointF(hub->radius, hub->radius), QSizeF(2 * hub->radius, 2 * hub->radius));
        centres.push_back(hub->position);
    }
    // The files resting in the fan round each hub, and below the family
    // titles and the names placed first: a name is never laid on them.
    std::vector<QRectF> keepOff;
    // Where each hub's own files are in that list: a name's line may run
    // through its own hub's pile, never through another's.
    std::map<const Hub*, std::pair<size_t, size_t>> ownCards;
    const MapField field = this->field();
    const double dot = field.dotSide;
    for (const Hub* hub : shown) {
        const size_t first = keepOff.size();
        // The files that will rest by this hub, told from the plan: the dots
        // learn their hub only after the names are placed for a new plan, and
        // a listing's dots are made after its hubs, some a slice at a time.
        const int count = !hub->bucket.isEnabled ? 0 : int(std::count_if(hub->bucket.itemIDs.begin(), hub->bucket.itemIDs.end(), [&](const QUuid& id) {
            return (physics_.dots.contains(id) || waiting_.contains(id)) && !plan_.unticked.contains(id);
        }));
        const MapHubSpot spot = physics_.hubs.value(hub->bucket.id, MapHubSpot {hub->position, hub->radius, hub->angle});
        // Neighbours in a fan push each other a little off their slots, in a
        // fan closed up for a near neighbour farther.
        const double push = FolderMapPhysics::closedUp(spot, count, dot) ? 0.35 : 0.2;
        for (int i = 0; i < std::min(count, FolderMapPhysics::fanLimit); ++i) {
            const QPointF at = FolderMapPhysics::kept(field, FolderMapPhysics::slotOf(spot, i, count, dot));
            const double room = dot / 2 + std::max(2 * k, push * dot);
            keepOff.emplace_back(at - QPointF(room, room), QSizeF(2 * room, 2 * room));
        }
        ownCards[hub] = {first, keepOff.size()};
    }
    // The rings turning round the orb: a name laid on them reads as part of the orb.
    const double rings = orbSide() + 2 * 28;
    obstacles.emplace_back(middle() - QPointF(rings, rings) / 2, QSizeF(rings, rings));
    // A family title stays by its arc; while the arc is on screen, the whole title is.
    const std::vector<QRectF> cards = keepOff;
    const auto onCards = [&](const QRectF& box) {
        return std::any_of(cards.begin(), cards.end(), [&](const QRectF& card) { return card.intersects(box); });
    };
    for (const Zone& zone : zones_) {
        const QSizeF size = zone.title->size() * k;
        // Out past the files resting by its arc, when they reach it.
        const QPointF away = zone.home - middle();
        const QPointF out = away / std::max(1.0, std::hypot(away.x(), away.y()));
        QRectF box(zone.home - QPointF(size.width() / 2, size.height() / 2), size);
        for (int step = 0; step < 40 && onCards(box); ++step)
            box.translate(4 * k * out);
        const QPointF shift = box.intersects(seen.room) ? FolderMapLayout::intoRoom(box, seen.room) : QPointF();
        zone.title->setPos(box.center() + shift);
        obstacles.push_back(box.translated(shift).adjusted(-4 * k, -4 * k, 4 * k, 4 * k));
        keepOff.push_back(obstacles.back());
    }
    QPainterPath lines;
    const QRectF screen = onScreen();
    // Names are placed across the map from one side to the other: on a
    // crowded ring the names above and below the orb then alternate, one by
    // its hub and the next a step farther in, and none is left squeezed
    // between two placed before it.
    std::vector<Hub*> across = shown;
    std::stable_sort(across.begin(), across.end(), [](const Hub* a, const Hub* b) { return a->position.x() < b->position.x() - 1e-6; });
    for (Hub* hub : across) {
        // A hub out of sight has no name on screen: pulled in from beside it,
        // the name would stand by another hub and read as its.
        const bool inSight = screen.intersects(QRectF(hub->position - QPointF(hub->radius, hub->radius), QSizeF(2 * hub->radius, 2 * hub->radius)));
        hub->label->setVisible(inSight);
        hub->count->setVisible(inSight);
        if (!inSight)
            continue;
        const QString name = FolderMapLayout::shortName(hub->bucket, plan_.buckets);
        const bool crowded = shown.size() > FolderMapLayout::crowdedRing;
        hub->label->setPlain(crowded ? FolderMapLayout::oneLine(name) : name);
        const FolderMapLayout::LabelSize size = FolderMapLayout::labelSize(hub->label->plain().value_or(QString()),
            crowded ? FolderMapLayout::crowdedLabelWidth : FolderMapLayout::labelWidth);
        hub->label->setWraps(size.wraps);
        hub->label->setSize({size.width, size.height});
        hub->count->setSize({80, 14});
        std::vector<QRectF> uncrossed = keepOff;
        if (const auto own = ownCards.find(hub); own != ownCards.end())
            uncrossed.erase(uncrossed.begin() + qsizetype(own->second.first), uncrossed.begin() + qsizetype(own->second.second));
        const QPointF centre
            = FolderMapLayout::placeLabel(hub->position, hub->radius, hub->angle, size, k, obstacles, centres, seen, &keepOff, crowded, &uncrossed);
        hub->label->setPos(centre);
        hub->count->setPos(centre + QPointF(0, (size.height / 2 + 7.5) * k));
        const QRectF box(centre - QPointF(size.width, size.height) * k / 2, QSizeF(size.width, size.height + 16) * k);
        if (const auto line = FolderMapLayout::leader(hub->position, hub->radius, box, leaderAfter * k)) {
            lines.moveTo(line->p1());
            lines.lineTo(line->p2());
        }
    }
    QPen pen(FolderMapItems::alpha(VK::text3().resolved(VK::isDark(this)), 0.6), 1);
    pen.setCosmetic(true);
    leaders_->setPen(pen);
    leaders_->setPath(lines);
}

double FolderMap::labelCover(const QRectF& view, const std::optional<QUuid>& described) const
{
    const auto covered = [&](const QRectF& box) {
        const QRectF cut = box.intersected(view);
        return cut.isValid() ? cut.width() * cut.height() : 0.0;
    };
    double cover = 0;
    for (const auto& [id, hub] : hubs_) {
        const double weight = described == id ? 4 : 1;
        if (hub->label->isVisible()) {
            const QSizeF size = hub->label->size();
            const QPointF at = viewPoint(hub->label->pos());
            cover += weight * covered(QRectF(at - QPointF(size.width(), size.height()) / 2, QSizeF(size.width(), size.height() + 16)));
        }
        const double rim = (hub->radius + 4) * zoom_;
        cover += weight * covered(QRectF(viewPoint(hub->position) - QPointF(rim, rim), QSizeF(2 * rim, 2 * rim)));
    }
    return cover;
}

std::optional<FolderMap::HubLook> FolderMap::hubLook(const QUuid& bucketID) const
{
    auto found = hubs_.find(bucketID);
    if (found == hubs_.end())
        return std::nullopt;
    const Hub& hub = *found->second;
    return HubLook {hub.position, hub.radius, hub.angle, hub.disc->opacity(), hub.label->pos(), hub.label->size(), hub.label->isVisible()};
}

std::vector<QRectF> FolderMap::titleBoxes() const
{
    std::vector<QRectF> boxes;
    for (const Zone& zone : zones_) {
        const QSizeF size = zone.title->size();
        boxes.emplace_back(viewPoint(zone.title->pos()) - QPointF(size.width(), size.height()) / 2, size);
    }
    return boxes;
}

int FolderMap::leaderCount() const { return leaders_ ? leaders_->path().elementCount() / 2 : 0; }
