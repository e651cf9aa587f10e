// Where the hubs' name labels go: beside their own hub, clear of the hubs, their
// files, the orb, the family titles and each other, placed again when the zoom changed enough.
#include "views/FolderMap.h"

#include "views/FolderMapItems.h"
#include "views/FolderMapLayout.h"

#include <algorithm>
#include <cmath>

void FolderMap::placeLabels()
{
    labelsPlacedAt_ = zoom_;
    const double k = 1 / std::max(0.1, zoom_);
    std::vector<QRectF> obstacles;
    std::vector<Hub*> shown;
    for (const QUuid& id : hubOrder_)
        if (auto found = hubs_.find(id); found != hubs_.end())
            shown.push_back(found->second.get());
    std::vector<QPointF> centres;
    for (const Hub* hub : shown) {
        obstacles.emplace_back(hub->position - QPointF(hub->radius, hub->radius), QSizeF(2 * hub->radius, 2 * hub->radius));
        centres.push_back(hub->position);
    }
    // The fan of file dots on the outer side of each hub: a name laid over its
    // own files reads as one of them.
    const double dot = dotSide();
    for (const Hub* hub : shown) {
        if (hub->bucket.itemIDs.empty())
            continue;
        const double reach = hub->radius + 1.1 * dot;
        const QPointF fan = hub->position + reach * QPointF(std::cos(hub->angle), std::sin(hub->angle));
        const double half = 0.7 * reach + dot / 2;
        obstacles.emplace_back(fan - QPointF(half, half), QSizeF(2 * half, 2 * half));
    }
    const double side = orbSide();
    obstacles.emplace_back(middle() - QPointF(side / 2, side / 2), QSizeF(side, side));
    for (const Zone& zone : zones_) {
        const QSizeF size = zone.title->size() * k;
        obstacles.push_back(QRectF(zone.title->pos() - QPointF(size.width() / 2, size.height() / 2), size).adjusted(-4 * k, -4 * k, 4 * k, 4 * k));
    }
    // The part of the map on screen, clear of a side panel and a few points in from the edges.
    const QRectF room = QRectF(-pan_ * k, QSizeF(viewport()->size()) * k).adjusted(6 * k, 6 * k, -(6 + rightInset_) * k, -6 * k);
    for (Hub* hub : shown) {
        const FolderMapLayout::LabelSize size = FolderMapLayout::labelSize(hub->label->plain().value_or(QString()));
        hub->label->setWraps(size.wraps);
        hub->label->setSize({size.width, size.height});
        hub->count->setSize({80, 14});
        const QPointF centre = FolderMapLayout::placeLabel(hub->position, hub->radius, hub->angle, size, k, obstacles, centres,
            room.isValid() ? std::optional<QRectF>(room) : std::nullopt);
        hub->label->setPos(centre);
        hub->count->setPos(centre + QPointF(0, (size.height / 2 + 7.5) * k));
    }
}
