// Where the hubs' name labels go: beside their own hub, clear of the hubs, the
// orb, the family titles and each other, placed again when the zoom changed enough.
#include "views/FolderMap.h"

#include "views/FolderMapItems.h"
#include "views/FolderMapLayout.h"

#include <algorithm>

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
    const double side = orbSide();
    obstacles.emplace_back(middle() - QPointF(side / 2, side / 2), QSizeF(side, side));
    for (const Zone& zone : zones_) {
        const QSizeF size = zone.title->size() * k;
        obstacles.push_back(QRectF(zone.title->pos() - QPointF(size.width() / 2, size.height() / 2), size).adjusted(-4 * k, -4 * k, 4 * k, 4 * k));
    }
    for (Hub* hub : shown) {
        const FolderMapLayout::LabelSize size = FolderMapLayout::labelSize(hub->label->plain().value_or(QString()));
        hub->label->setWraps(size.wraps);
        hub->label->setSize({size.width, size.height});
        hub->count->setSize({80, 14});
        const QPointF centre = FolderMapLayout::placeLabel(hub->position, hub->radius, hub->angle, size, k, obstacles, centres);
        hub->label->setPos(centre);
        hub->count->setPos(centre + QPointF(0, (size.height / 2 + 7.5) * k));
    }
}
