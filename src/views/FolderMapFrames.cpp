// The map's frame loop: while something moves, up to 30 times a second the
// dots take the steps of their motion the time since the last frame holds and
// are drawn where they stand, with a line to their hub; the loop stops once
// the map is calm, and never runs off screen. A busy window gets fewer frames
// (FramePace), never slower dots.
#include "views/FolderMap.h"

#include "core/Clock.h"
#include "design/VK.h"
#include "design/VKMotion.h"
#include "views/FolderMapItems.h"

#include <QLineF>
#include <algorithm>
#include <memory>
#include <utility>

using namespace FolderMapItems;

namespace {

// Calls `visit(id, dot)` for every dot not parked. Most dots of a big folder
// wait parked in their hubs: the motion's list of the dots it moves spares a
// frame the walk past them, whenever that list is up to date.
template <typename Visit>
void eachUnparked(const FolderMapPhysics& physics, Visit visit)
{
    if (const auto* moving = physics.moving()) {
        for (const FolderMapPhysics::Moving& each : *moving)
            if (!each.dot->parked)
                visit(*each.id, *each.dot);
        return;
    }
    for (auto it = physics.dots.constBegin(); it != physics.dots.constEnd(); ++it)
        if (!it->parked)
            visit(it.key(), it.value());
}

} // namespace

void FolderMap::wake()
{
    calmSteps_ = 0;
    wokeAtMs_ = Clock::shared().elapsedMs();
    if (!isOnScreen() || (nodeItems_.isEmpty() && hubs_.empty()))
        return;
    // Without motion a dot does not fly to its hub: it is there at once.
    if (VKMotion::isStill()) {
        physics_.settle(field());
        render();
    }
    if (frameRun_)
        return;
    const int run = frameRun_ = ++runs_;
    auto next = std::make_shared<std::function<void()>>();
    *next = [this, run, next] {
        if (run != frameRun_)
            return;
        step();
        // The frame's drawing comes after it: the last one's cost stands for it.
        if (run == frameRun_)
            Clock::shared().after(pace_.next(Clock::shared().elapsedMs(), lastPaintCostMs_), this, *next);
    };
    Clock::shared().after(pace_.start(Clock::shared().elapsedMs()), this, *next);
}

MapField FolderMap::field() const
{
    MapField field;
    field.dotSide = dotSide();
    field.width = viewport()->width();
    field.height = viewport()->height();
    field.rightInset = rightInset_;
    field.usableWidth = layoutFrame().usableWidth();
    field.middle = middle();
    field.swirl = swirlSpeed_;
    return field;
}

double FolderMap::frame(int steps)
{
    const MapField field = this->field();
    // The map tells the motion of every change to its dots and hubs: the
    // grouping of the dots is kept from frame to frame until one comes.
    double movement = 0;
    for (int i = 0; i < steps; ++i)
        movement = std::max(movement, physics_.step(field, true));
    render();
    return movement;
}

void FolderMap::step()
{
    if ((nodeItems_.isEmpty() && hubs_.empty()) || !isOnScreen()) {
        frameRun_ = 0;
        return;
    }
    const int steps = pace_.stepsAt(Clock::shared().elapsedMs());
    const double movement = frame(steps);
    // Free dots swirl; they are never parked, so the dots the motion moves include them all.
    bool swirls = false;
    eachUnparked(physics_, [&swirls](const QUuid&, const MapDot& dot) { swirls = swirls || !dot.hub; });
    swirls = swirls && swirlSpeed_ > 0;
    // Calm for the steps of fifteen quick frames, however many frames those took.
    if (movement < 0.05 && !swirls) {
        calmSteps_ += steps;
        if (calmSteps_ >= 30) {
            frameRun_ = 0;
            return;
        }
    } else {
        calmSteps_ = 0;
    }
    if (energy_ > 0.5)
        return;
    if (Clock::shared().elapsedMs() - wokeAtMs_ > 8000)
        frameRun_ = 0;
}

void FolderMap::render()
{
    // A dot parked since the last frame is hidden once. Most dots of a big
    // folder wait parked in their hubs: a frame then walks past them without
    // going to their items.
    for (const QUuid& id : std::exchange(physics_.parkedSince, {})) {
        const auto dot = physics_.dots.constFind(id);
        Node* node = nodeItems_.value(id);
        if (!node || dot == physics_.dots.cend() || !dot->parked)
            continue;
        // A parked dot is not drawn at all, not even at no opacity; it stands on its hub.
        node->item->setPos(dot->position);
        node->item->setVisible(false);
        node->item->setOpacity(0);
    }
    const auto show = [this](DotItem* item, const QUuid& id, const MapDot& dot) {
        item->setPos(dot.position);
        const bool hovered = hovered_ == id;
        item->setScale(hovered ? 1.5 : 1.0);
        item->setZValue(hovered ? 900 : 0);
        item->setVisible(true);
        double opacity = 1;
        if (dot.dimmed)
            opacity = 0.35;
        else if (lit_ && dot.hub != lit_)
            opacity = 0.15;
        item->setOpacity(opacity);
    };
    const auto* moving = physics_.moving();
    if (!moving) {
        for (auto it = physics_.dots.constBegin(); it != physics_.dots.constEnd(); ++it)
            if (Node* node = it->parked ? nullptr : nodeItems_.value(it.key()))
                show(node->item, it.key(), it.value());
        drawLinks();
        return;
    }
    // The moving dots' items are looked up once per grouping of the motion, not every frame.
    if (movingItemsGrouping_ != physics_.grouping() || movingItems_.size() != moving->size()) {
        movingItems_.clear();
        movingItems_.reserve(moving->size());
        for (const FolderMapPhysics::Moving& each : *moving) {
            Node* node = nodeItems_.value(*each.id);
            movingItems_.push_back(node ? node->item : nullptr);
        }
        movingItemsGrouping_ = physics_.grouping();
    }
    for (size_t i = 0; i < moving->size(); ++i) {
        // The items lie scattered in memory: each is asked for a few dots
        // ahead, so the waits for them overlap.
        if (i + 16 < movingItems_.size() && movingItems_[i + 16])
            __builtin_prefetch(movingItems_[i + 16]);
        const FolderMapPhysics::Moving& each = (*moving)[i];
        if (movingItems_[i] && !each.dot->parked)
            show(movingItems_[i], *each.id, *each.dot);
    }
    drawLinks();
}

int FolderMap::linkCount() const
{
    int count = 0;
    for (const LinksItem::Group& group : links_->groups())
        count += int(group.lines.size());
    return count;
}

void FolderMap::drawLinks()
{
    const QColor colour = VK::accent().resolved(VK::isDark(this));
    // The groups and their line lists are reused from frame to frame.
    std::vector<LinksItem::Group>& groups = links_->edit();
    groups.resize(hubs_.size());
    size_t index = 0;
    for (const auto& [id, hub] : hubs_) {
        hub->linkGroup = index;
        const double a = !lit_ ? 0.28 : (*lit_ == id ? 0.75 : 0.05);
        groups[index].color = alpha(colour, a);
        groups[index].lines.clear();
        ++index;
    }
    // A file is tied to its folder once it has come to its fan: lines to dots
    // still on their way cross the whole map in a web that says nothing.
    const double side = dotSide();
    // A parked dot sits on its hub: its line would have no length.
    eachUnparked(physics_, [&](const QUuid&, const MapDot& dot) {
        if (!dot.hub || dot.dimmed)
            return;
        auto hub = hubs_.find(*dot.hub);
        if (hub == hubs_.end())
            return;
        const QLineF line(hub->second->position, dot.position);
        if (line.length() > hub->second->radius + 2.5 * side)
            return;
        groups[hub->second->linkGroup].lines.push_back(line);
    });
    links_->update();
}

// Dots made before the view had its size start at the centre of that moment;
// when the view is laid out, or the overlay or a side panel moves the centre,
// the free ones move with it instead of waiting against the view's top edge.
void FolderMap::followMiddle()
{
    const QPointF now = middle();
    if (lastMiddle_ && *lastMiddle_ != now) {
        const QPointF shift = now - *lastMiddle_;
        for (auto it = physics_.dots.begin(); it != physics_.dots.end(); ++it)
            if (!it->hub)
                it->position += shift;
        render();
    }
    lastMiddle_ = now;
}

