// The map's frame loop: while something moves, up to 30 times a second the
// dots take the steps of their motion the time since the last frame holds and
// are drawn where they stand, with a line to their hub; the loop stops once
// the map is calm, and never runs off screen. A busy window gets fewer frames
// (FramePace), never slower dots.
#include "views/FolderMap.h"

#include "core/Clock.h"
#include "design/VK.h"
#include "design/VKMotion.h"
#include "platform/LoopTurn.h"
#include "views/FolderMapItems.h"

#include <QLineF>
#include <algorithm>
#include <memory>
#include <utility>

using namespace FolderMapItems;

namespace {

// How many parked dots ahead of the one it hides a frame fetches from memory.
constexpr size_t parkAhead = 16;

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
        // The map's paint and a frame due with it come in one pass of the loop:
        // the frame goes after it, as it does after other work that already
        // had this turn's share.
        const qint64 now = Clock::shared().elapsedMs();
        const bool painted = now - lastPaintMs_ <= lastPaintCostMs_ + FramePace::yieldMs;
        if (pace_.yields(now, painted || LoopTurn::spent())) {
            Clock::shared().after(FramePace::yieldMs, this, *next);
            return;
        }
        step();
        // The frame's drawing comes after it: the last one's cost stands for it.
        if (run == frameRun_)
            Clock::shared().after(pace_.next(Clock::shared().elapsedMs(), lastPaintCostMs_), this, *next);
    };
    Clock::shared().after(pace_.start(Clock::shared().elapsedMs()), this, *next);
}

double FolderMap::ringTurn() const { return rings_[0]->rotation(); }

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
    const qint64 began = Clock::shared().elapsedMs();
    double movement = 0;
    for (int i = 0; i < steps; ++i) {
        movement = std::max(movement, physics_.step(field, true));
        if (i >= 1 && Clock::shared().elapsedMs() - began >= FramePace::stepsBudgetMs)
            break;
    }
    render();
    return movement;
}

void FolderMap::step()
{
    if ((nodeItems_.isEmpty() && hubs_.empty()) || !isOnScreen()) {
        frameRun_ = 0;
        return;
    }
    const qint64 now = Clock::shared().elapsedMs();
    const int steps = pace_.stepsAt(now);
    // The decor turns with the frame: one paint shows both.
    if (decorRun_)
        turnDecor(now);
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
    // The list keeps its room for the next plan's thousands.
    const std::vector<FolderMapPhysics::Parked>& parkedNow = physics_.parkedSince;
    for (size_t i = 0; i < parkedNow.size(); ++i) {
        // A plan parks tens of thousands of dots in one frame, their drawings
        // scattered in memory: each is asked for well before its turn.
        if (i + parkAhead < parkedNow.size())
            __builtin_prefetch(parkedNow[i + parkAhead].item);
        const FolderMapPhysics::Parked& parked = parkedNow[i];
        // A parked dot is not drawn at all, not even at no opacity; it stands on its hub.
        parked.item->setPos(parked.at);
        parked.item->setVisible(false);
        parked.item->setOpacity(0);
    }
    physics_.parkedSince.clear();
    // After the hiding: a dot parked and let go again since the last frame is shown.
    const auto show = [this](const QUuid& id, const MapDot& dot) {
        DotItem* item = dot.item;
        if (!item)
            return;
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
    eachUnparked(physics_, show);
    drawLinks();
}

void FolderMap::forgetParked(const DotItem* item)
{
    // The frame that parks dots hides them at once, so the list is empty
    // whenever a dot can go; this keeps it so all the same.
    if (!physics_.parkedSince.empty())
        std::erase_if(physics_.parkedSince, [item](const FolderMapPhysics::Parked& parked) { return parked.item == item; });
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

