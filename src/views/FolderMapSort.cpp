// The sort as the map shows it: every file's dot lifts off as a small picture,
// flies into its planned folder's hub and the hub counts it in; after an undo
// the dots come back.
#include "views/FolderMap.h"

#include "core/Clock.h"
#include "core/L.h"
#include "design/VK.h"
#include "design/VKMotion.h"
#include "design/VKType.h"
#include "moves/Flight.h"
#include "moves/FlightStream.h"
#include "views/FolderMapItems.h"

#include <QGraphicsScene>
#include <QHash>
#include <QPainter>
#include <QPointer>

using namespace FolderMapItems;

QImage FolderMap::blank(bool dark, std::optional<DariVado::Kind> kind)
{
    // The picture of a file whose dot has none: a raised square with the
    // file's kind, one for each look and kind.
    static QHash<int, QImage> made;
    const int key = (kind ? int(*kind) + 1 : 0) * 2 + (dark ? 1 : 0);
    if (const auto found = made.constFind(key); found != made.cend())
        return *found;
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(VK::raised().resolved(dark));
    if (kind) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        VKSymbol::drawKind(painter, QRectF(0, 0, 48, 48), *kind, VK::text3().resolved(dark), 0.5);
    }
    made.insert(key, image);
    return image;
}

std::optional<QUuid> FolderMap::folderOf(const QUuid& fileID) const
{
    if (auto dot = physics_.dots.constFind(fileID); dot != physics_.dots.cend() && dot->hub && hubs_.count(*dot->hub))
        return dot->hub;
    const Bucket* bucket = bucketOf(fileID);
    if (bucket && bucket->isEnabled && !plan_.unticked.contains(fileID) && hubs_.count(bucket->id))
        return bucket->id;
    return std::nullopt;
}

void FolderMap::removeDot(const QUuid& fileID) { removeDots({fileID}); }

void FolderMap::dropNode(const QUuid& fileID)
{
    waiting_.remove(fileID); // a dot not made yet never will be
    if (Node* node = nodeItems_.take(fileID)) {
        forgetParked(node->item);
        delete node->item;
        delete node;
    }
    physics_.dots.remove(fileID);
    physics_.changed();
    if (hovered_ == fileID)
        hovered_.reset();
}

void FolderMap::removeDots(const QSet<QUuid>& fileIDs)
{
    for (const QUuid& fileID : fileIDs)
        dropNode(fileID);
    // One pass over the order for the whole group: a sort takes thousands of dots.
    std::erase_if(physics_.order, [&fileIDs](const QUuid& id) { return fileIDs.contains(id); });
}

void FolderMap::absorb(const std::vector<QUuid>& ids, const QHash<QUuid, std::pair<QString, QString>>& renamed,
    std::function<qint64()> finished, std::function<void(const QUuid&, int)> onTakeOff,
    std::function<void(const QUuid&, const QUuid&)> onEach, std::function<void()> done)
{
    if (ids.empty()) {
        if (done)
            done();
        return;
    }
    onAbsorbed_ = std::move(onEach);
    absorbDone_ = done ? std::move(done) : [] {};
    pendingAbsorb_ = QSet<QUuid>(ids.begin(), ids.end());
    rolls_.clear();
    for (auto& [id, hub] : hubs_) {
        hub->shown = 0;
        hub->count->setPlain(L::n(0));
    }
    if (VKMotion::isStill()) {
        // Each file takes off and lands in turn; the map's order and the
        // folders' numbers follow once for the whole sort.
        QSet<QUuid> leaving;
        Landings landings;
        for (size_t i = 0; i < ids.size(); ++i) {
            if (onTakeOff)
                onTakeOff(ids[i], int(i) + 1);
            const std::optional<QUuid> hub = folderOf(ids[i]);
            // Only files that land leave the map: those that stay keep their dots.
            if (!hub) {
                pendingAbsorb_.remove(ids[i]);
                continue;
            }
            leaving.insert(ids[i]);
            dropNode(ids[i]);
            land(ids[i], *hub, landings);
        }
        removeDots(leaving);
        showLandings(landings);
        finishAbsorb();
        return;
    }
    // Only each file's folder is looked up now; its picture and where it
    // leaves from are taken when its wave takes off, so pressing Zuro on
    // thousands of files costs no more than a glance at each.
    struct Leg {
        QUuid id;
        QUuid hub;
    };
    auto legs = std::make_shared<std::vector<Leg>>();
    legs->reserve(ids.size());
    std::vector<QPointF> ends;
    ends.reserve(ids.size());
    QHash<QUuid, QPointF> hubEnds;
    for (const QUuid& id : ids) {
        const std::optional<QUuid> hub = folderOf(id);
        if (!hub) {
            pendingAbsorb_.remove(id);
            continue;
        }
        auto end = hubEnds.constFind(*hub);
        if (end == hubEnds.constEnd())
            end = hubEnds.insert(*hub, viewPoint(hubs_.at(*hub)->position));
        legs->push_back({id, *hub});
        ends.push_back(*end);
    }
    if (pendingAbsorb_.isEmpty()) {
        finishAbsorb();
        return;
    }
    const Flight::Pace pace = Flight::pace(int(legs->size()));
    auto waves = std::make_shared<std::vector<Flight::Wave>>(Flight::schedule(ends));
    std::vector<int> sizes;
    sizes.reserve(waves->size());
    for (const Flight::Wave& wave : *waves)
        sizes.push_back(int(wave.trips.size()));
    auto stream = std::make_shared<FlightStream>(sizes, pace.interval, pace.flightTime, std::move(finished));
    const qint64 flightMs = std::llround(pace.flightTime * 1000);
    QPointer<FolderMap> self(this);
    stream->onLaunch = [self, legs, waves, renamed, onTakeOff, flightMs](int index, int soFar) {
        if (!self)
            return;
        const qint64 now = Clock::shared().elapsedMs();
        const double side = self->dotSide() * self->zoom_;
        // A big sort sends dozens of files in each wave. A dozen pictures show
        // the wave as well as all of them; the rest land with it unseen, so
        // every frame stays quick to draw.
        constexpr int mostPicturesPerWave = 12;
        QSet<QUuid> leaving;
        int pictures = 0;
        for (const int i : (*waves)[size_t(index)].trips) {
            const Leg& leg = (*legs)[size_t(i)];
            leaving.insert(leg.id);
            if (pictures >= mostPicturesPerWave)
                continue;
            const auto hub = self->hubs_.find(leg.hub);
            if (hub == self->hubs_.end())
                continue;
            ++pictures;
            QPointF from = self->middle();
            QImage image;
            if (Node* node = self->nodeItems_.value(leg.id)) {
                if (!self->physics_.dots.value(leg.id).parked && node->item->opacity() > 0.01)
                    from = self->physics_.dots.value(leg.id).position;
                image = node->item->picture.isNull() ? blank(VK::isDark(self), node->item->kind) : node->item->picture.image();
            } else {
                image = blank(VK::isDark(self), std::nullopt);
            }
            const QPointF s = self->viewPoint(from);
            std::optional<std::pair<QString, QString>> rename;
            if (const auto caption = renamed.constFind(leg.id); caption != renamed.constEnd())
                rename = *caption;
            Trip trip;
            trip.image = image;
            trip.start = QRectF(s.x() - side / 2, s.y() - side / 2, side, side);
            trip.end = self->viewPoint(hub->second->position);
            trip.startMs = now;
            trip.flightMs = flightMs;
            trip.corner = 0.18 * side;
            trip.rename = rename;
            self->flying_.push_back(std::move(trip));
        }
        self->removeDots(leaving);
        if (onTakeOff)
            onTakeOff((*legs)[size_t((*waves)[size_t(index)].trips.front())].id, soFar);
        if (!self->effectRun_) {
            const int run = self->effectRun_ = ++self->runs_;
            FolderMap* map = self;
            Clock::shared().after(33, map, [map, run] { map->effectTick(run); });
        }
        self->wake();
    };
    stream->onLand = [self, legs, waves](int index) {
        if (!self)
            return;
        std::vector<std::pair<QUuid, QUuid>> landings;
        for (const int i : (*waves)[size_t(index)].trips)
            landings.emplace_back((*legs)[size_t(i)].id, (*legs)[size_t(i)].hub);
        self->arrived(landings);
    };
    stream->onDone = [self] {
        if (self)
            self->finishAbsorb();
    };
    stream_ = stream;
    stream->start(this);
}

void FolderMap::arrived(const QUuid& fileID, const QUuid& hubID) { arrived({{fileID, hubID}}); }

void FolderMap::arrived(const std::vector<std::pair<QUuid, QUuid>>& files)
{
    // Files landing together count one by one, but each folder they reach
    // redraws its number and bounces once.
    Landings landings;
    for (const auto& [fileID, hubID] : files)
        land(fileID, hubID, landings);
    showLandings(landings);
}

void FolderMap::land(const QUuid& fileID, const QUuid& hubID, Landings& landings)
{
    if (!pendingAbsorb_.remove(fileID))
        return;
    std::optional<QUuid> landing;
    if (hubs_.count(hubID))
        landing = hubID;
    else if (const Bucket* bucket = bucketOf(fileID))
        for (const auto& [id, hub] : hubs_)
            if (hub->bucket.name == bucket->name) {
                landing = id;
                break;
            }
    if (landing) {
        Hub& hub = *hubs_.at(*landing);
        auto most = landings.totals.constFind(*landing);
        if (most == landings.totals.constEnd())
            most = landings.totals.insert(*landing, total(hub));
        hub.shown = std::min(hub.shown + 1, *most);
        if (std::find(landings.reached.begin(), landings.reached.end(), *landing) == landings.reached.end())
            landings.reached.push_back(*landing);
    }
    if (onAbsorbed_)
        onAbsorbed_(fileID, landing.value_or(hubID));
}

void FolderMap::showLandings(const Landings& landings)
{
    for (const QUuid& id : landings.reached) {
        const auto found = hubs_.find(id);
        if (found == hubs_.end())
            continue;
        Hub& hub = *found->second;
        hub.count->setPlain(L::digits(QString::number(hub.shown)));
        bounce(id, 1.18, 0.3);
        const qint64 now = Clock::shared().elapsedMs();
        const QColor accent = VK::accent().resolved(VK::isDark(this));
        if (now - lastWaveMs_ > 120) {
            lastWaveMs_ = now;
            shockwave(hub.position, hub.radius, accent);
        }
        if (!VKMotion::isStill() && now - lastBeatMs_ > 220) {
            lastBeatMs_ = now;
            ripple(orbSide() * zoom_ * 0.5, 1.5, accent, 0.6, 2);
        }
    }
    if (pendingAbsorb_.isEmpty())
        finishAbsorb();
}

int FolderMap::total(const Hub& hub) const
{
    int ticked = 0;
    for (const QUuid& id : hub.bucket.itemIDs)
        ticked += plan_.unticked.contains(id) ? 0 : 1;
    return ticked;
}

void FolderMap::finishAbsorb()
{
    if (!absorbDone_)
        return;
    const std::function<void()> done = std::move(absorbDone_);
    absorbDone_ = nullptr;
    removeDots(pendingAbsorb_);
    pendingAbsorb_.clear();
    stream_.reset();
    done();
}

void FolderMap::showCounts(const QHash<QUuid, int>& counts)
{
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        auto found = hubs_.find(it.key());
        if (found == hubs_.end())
            continue;
        rolls_.remove(it.key());
        found->second->shown = it.value();
        found->second->count->setPlain(L::digits(QString::number(it.value())));
    }
}

void FolderMap::release(const std::vector<QUuid>& ids)
{
    // The dots come back out of their hubs a slice at a time: an undo of a big sort returns thousands.
    std::vector<Unplaced> back;
    if (waiting_.isEmpty()) {
        wantedOrder_ = physics_.order;
        orderAfresh();
    }
    for (const QUuid& id : ids) {
        if (nodeItems_.contains(id) || waiting_.contains(id))
            continue;
        back.push_back({id, true});
        wantedOrder_.push_back(id);
    }
    queueDots(std::move(back));
    resizeNodes();
    refresh(plan_, {});
    placeDots(sliceMs);
    wake();
}
