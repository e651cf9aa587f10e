// The map's dots: a big folder's are made, and take a new plan, a slice at a
// time, so the window keeps answering while tens of thousands come and change.
#include "views/FolderMap.h"

#include "design/VK.h"
#include "platform/LoopTurn.h"
#include "views/FolderMapItems.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTimer>
#include <cmath>

using namespace FolderMapItems;

void FolderMap::queueDots(std::vector<Unplaced> dots)
{
    waiting_.reserve(waiting_.size() + qsizetype(dots.size()));
    for (const Unplaced& dot : dots)
        if (!nodeItems_.contains(dot.id) && !waiting_.contains(dot.id)) {
            waiting_.insert(dot.id, dot.fromHub);
            unplaced_.push_back(dot.id);
        }
}

void FolderMap::placeDots(qint64 budgetMs)
{
    const bool making = !unplaced_.empty() || !wantedOrder_.empty();
    if (!making && replanAt_ >= replanning_.size())
        return;
    QElapsedTimer slice;
    slice.start();
    if (making)
        makeDots(budgetMs, slice);
    replanDots(budgetMs, slice);
    wake();
    if (!unplaced_.empty() || replanAt_ < replanning_.size()) {
        placeDotsSoon();
        return;
    }
    replanning_.clear();
    replanAt_ = 0;
    if (!making)
        return;
    wantedOrder_.clear();
    orderAfresh();
    Q_EMIT dotsPlaced();
}

void FolderMap::makeDots(qint64 budgetMs, const QElapsedTimer& slice)
{
    const bool d = VK::isDark(this);
    // Every dot of the slice is made at the side of this moment.
    const double side = dotSide();
    int made = 0;
    while (!unplaced_.empty() && (budgetMs < 0 || (slice.elapsed() < budgetMs && made < mostDotsPerSlice))) {
        const QUuid id = unplaced_.front();
        unplaced_.pop_front();
        // A file that flew away before its turn gets no dot.
        const auto found = waiting_.constFind(id);
        if (found == waiting_.cend())
            continue;
        const Unplaced next {id, *found};
        waiting_.erase(found);
        ++made;
        placeDot(next, d, side);
        applyPlan(id, d);
    }
    orderDots();
}

void FolderMap::orderDots()
{
    // The motion sees the dots made so far in the order they will all keep:
    // the wanted order, less the dots not made yet. The wanted files up to
    // orderedUpTo_ all had dots at the last call, and gave the order's first
    // orderedCount_ entries; only the rest is looked at again, and only until
    // every dot is in. A change of the order since (a dot gone) starts afresh.
    if (physics_.order.size() != orderBuilt_ || orderedCount_ > physics_.order.size())
        orderAfresh();
    const bool cut = orderedCount_ != physics_.order.size();
    physics_.order.resize(orderedCount_);
    const size_t kept = physics_.order.size();
    const size_t dots = size_t(physics_.dots.size());
    bool gap = false;
    for (size_t i = orderedUpTo_; i < wantedOrder_.size() && physics_.order.size() < dots; ++i) {
        const QUuid& id = wantedOrder_[i];
        if (!physics_.dots.contains(id)) {
            gap = true;
            continue;
        }
        physics_.order.push_back(id);
        if (!gap) {
            orderedUpTo_ = i + 1;
            orderedCount_ = physics_.order.size();
        }
    }
    orderBuilt_ = physics_.order.size();
    // An order left as it was keeps the motion's dots as found.
    if (cut || orderBuilt_ != kept)
        physics_.changed();
}

void FolderMap::orderAfresh()
{
    orderedUpTo_ = 0;
    orderedCount_ = 0;
}

void FolderMap::takePlan()
{
    // A small map takes the plan at once. On a big one, each dot took a look
    // up or two for tens of thousands of dots in one turn of the window: it
    // goes a slice at a time like the dots' making, and a dot not reached yet
    // keeps its earlier look for those few turns. A dot made meanwhile takes
    // the plan as it is made.
    if (physics_.order.size() <= size_t(mostDotsPlannedAtOnce)) {
        replanning_.clear();
        replanAt_ = 0;
        const bool d = VK::isDark(this);
        for (const QUuid& id : physics_.order)
            applyPlan(id, d);
        return;
    }
    replanning_ = physics_.order;
    replanAt_ = 0;
    placeDotsSoon();
}

void FolderMap::replanDots(qint64 budgetMs, const QElapsedTimer& slice)
{
    const bool d = VK::isDark(this);
    // The clock is read once every few dozen dots: a dot costs far less.
    constexpr size_t dotsBetweenLooks = 64;
    while (replanAt_ < replanning_.size()) {
        if (budgetMs >= 0 && replanAt_ % dotsBetweenLooks == 0 && slice.elapsed() >= budgetMs)
            return;
        applyPlan(replanning_[replanAt_++], d);
    }
}

void FolderMap::placeDotsSoon()
{
    if (slicePosted_)
        return;
    slicePosted_ = true;
    // On a timer, not posted: the window's timers (its animations among
    // them) run only while no posted event waits, so a posted slice
    // after slice would hold them all until the last dot is made.
    QTimer::singleShot(1, this, [this] {
        slicePosted_ = false;
        // After a paint or other slices in this turn, a moment's worth only.
        placeDots(LoopTurn::spent() ? 1 : sliceMs);
    });
}

void FolderMap::placeAllDots() { placeDots(-1); }

void FolderMap::placeDot(const Unplaced& waiting, bool dark, double side)
{
    DotItem* item = makeNode(waiting.id, dark);
    item->resize(side);
    if (side != nodesSide_)
        nodesSide_ = -1; // the dots no longer share one side
    if (!waiting.fromHub)
        return;
    MapDot& dot = physics_.dots[waiting.id];
    physics_.changed();
    const Bucket* bucket = bucketOf(waiting.id);
    if (bucket && hubs_.count(bucket->id))
        dot.position = hubs_.at(bucket->id)->position;
    dot.hub = bucket ? std::optional<QUuid>(bucket->id) : std::nullopt;
    item->setPos(dot.position);
}

void FolderMap::keepPlan(const VizeVuzi& plan)
{
    // A plan whose folders hold the same files as before keeps the index: a
    // big folder's plan comes again with every change to its files, and
    // indexing every file took milliseconds each time.
    bool sameFiles = plan.buckets.size() == plan_.buckets.size();
    for (size_t i = 0; sameFiles && i < plan.buckets.size(); ++i)
        sameFiles = plan.buckets[i].itemIDs == plan_.buckets[i].itemIDs;
    plan_ = plan;
    if (!sameFiles)
        bucketOfFile_ = plan_.bucketIndex();
}

DotItem* FolderMap::makeNode(const QUuid& id, bool d)
{
    auto* item = new DotItem;
    item->fill = VK::raised().resolved(d);
    item->border = VK::line2().resolved(d);
    dots_->add(item);
    auto* node = new Node {item};
    nodeItems_.insert(id, node);
    loadPicture(id);
    const double theta = QRandomGenerator::global()->bounded(2 * M_PI);
    const double speed = 2 + QRandomGenerator::global()->bounded(4.0);
    MapDot dot;
    dot.position = middle();
    lastMiddle_ = lastMiddle_.value_or(dot.position);
    dot.velocity = speed * QPointF(std::cos(theta), std::sin(theta));
    dot.item = item;
    physics_.dots.insert(id, dot);
    physics_.changed();
    item->setPos(dot.position);
    return item;
}

void FolderMap::applyPlan(const QUuid& id, bool dark)
{
    auto node = physics_.dots.find(id);
    Node* shown = nodeItems_.value(id);
    if (node == physics_.dots.end() || !shown)
        return;
    const Bucket* bucket = bucketOf(id);
    const bool unticked = plan_.unticked.contains(id);
    const std::optional<QUuid> hub = bucket && bucket->isEnabled && !unticked ? std::optional<QUuid>(bucket->id) : std::nullopt;
    // Only a new hub regroups the motion's dots: a plan shown again, after
    // the files changed, reaches every dot of a big folder and moves none.
    if (node->hub != hub) {
        node->hub = hub;
        physics_.hubsChanged();
    }
    node->dimmed = unticked || (bucket && !bucket->isEnabled);
    DotItem* item = shown->item;
    item->border = alpha(bucket ? VK::accent().resolved(dark) : VK::line2().resolved(dark), node->dimmed ? 0.2 : 0.7);
    // Among a plan's folders a file in none is a plain dot; while the files
    // are read, before any folder, each shows its card.
    item->loose = !bucket && !hubs_.empty();
    item->setOpacity(node->dimmed ? 0.35 : 1.0);
    item->update();
}

const Bucket* FolderMap::bucketOf(const QUuid& fileID) const
{
    const auto found = bucketOfFile_.constFind(fileID);
    return found == bucketOfFile_.cend() ? nullptr : &plan_.buckets[size_t(*found)];
}
