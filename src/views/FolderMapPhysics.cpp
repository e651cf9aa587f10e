#include "views/FolderMapPhysics.h"

#include <algorithm>
#include <cmath>

namespace {

double squared(QPointF p) { return p.x() * p.x() + p.y() * p.y(); }

// How many dots ahead of the one it moves a step fetches from memory.
constexpr int prefetchAhead = 16;

} // namespace

double FolderMapPhysics::fanStep(const MapHubSpot& hub, int count, double side)
{
    const int k = std::min(count, fanLimit);
    double step = std::min(1.6 / k, 0.34);
    // On a crowded ring the fan closes up to keep within half the way to the
    // next hub, half a card short of it: two neighbours' piles stand apart
    // with a card's width of air between them.
    if (k > 1 && std::isfinite(hub.neighbour)) {
        const double reach = hub.radius + 1.3 * side;
        const double half = std::clamp((hub.neighbour / 2 - side) / reach, 0.0, 1.0);
        step = std::min(step, std::asin(half) / ((k - 1) / 2.0));
    }
    return step;
}

bool FolderMapPhysics::closedUp(const MapHubSpot& hub, int count, double side)
{
    const int k = std::min(count, fanLimit);
    return k > 1 && fanStep(hub, count, side) < std::min(1.6 / k, 0.34) - 1e-9;
}

QPointF FolderMapPhysics::slotOf(const MapHubSpot& hub, int i, int count, double side)
{
    const int k = std::min(count, fanLimit);
    const double angle = hub.angle + (i - (k - 1) / 2.0) * fanStep(hub, count, side);
    const double distance = hub.radius + 0.95 * side + (i % 2 ? 0.35 * side : 0);
    return hub.position + distance * QPointF(std::cos(angle), std::sin(angle));
}

QRectF FolderMapPhysics::room(const MapField& field)
{
    const double margin = 12 + field.dotSide / 2;
    return QRectF(QPointF(margin, margin), QPointF(std::max(margin, field.width - field.rightInset - margin), std::max(margin, field.height - margin)));
}

QPointF FolderMapPhysics::kept(const MapField& field, QPointF at)
{
    const QRectF inside = room(field);
    return {std::clamp(at.x(), inside.left(), inside.right()), std::clamp(at.y(), inside.top(), inside.bottom())};
}

void FolderMapPhysics::setKeepOut(const std::vector<QRectF>& boxes, double margin)
{
    keepOut_.clear();
    keepOutCells_.clear();
    keepOutArea_ = QRectF();
    for (const QRectF& box : boxes)
        if (box.isValid()) {
            keepOut_.push_back(box.adjusted(-margin, -margin, margin, margin));
            keepOutArea_ = keepOutArea_.united(keepOut_.back());
        }
    if (keepOut_.empty())
        return;
    // A name far off the map (a camera flown far) is not worth a big index.
    const QRectF near = keepOutArea_.intersected(QRectF(-8192, -8192, 16384, 16384));
    keepOutArea_ = near;
    keepOutColumns_ = std::max(1, int(std::ceil(near.width() / cellSide)));
    const int rows = std::max(1, int(std::ceil(near.height() / cellSide)));
    keepOutCells_.resize(size_t(keepOutColumns_) * size_t(rows));
    for (size_t i = 0; i < keepOut_.size(); ++i) {
        const QRectF box = keepOut_[i].intersected(near);
        if (box.isEmpty())
            continue;
        const int left = int((box.left() - near.left()) / cellSide), right = std::min(keepOutColumns_ - 1, int((box.right() - near.left()) / cellSide));
        const int top = int((box.top() - near.top()) / cellSide), bottom = std::min(rows - 1, int((box.bottom() - near.top()) / cellSide));
        for (int row = top; row <= bottom; ++row)
            for (int column = left; column <= right; ++column)
                keepOutCells_[size_t(row) * size_t(keepOutColumns_) + size_t(column)].push_back(int(i));
    }
}

const QRectF* FolderMapPhysics::keepOutAt(QPointF at) const
{
    // QRectF::contains, written out: it is asked for every free dot of every step.
    if (keepOutCells_.empty() || at.x() < keepOutArea_.left() || at.x() > keepOutArea_.right() || at.y() < keepOutArea_.top()
        || at.y() > keepOutArea_.bottom())
        return nullptr;
    const size_t column = size_t((at.x() - keepOutArea_.left()) / cellSide);
    const size_t row = size_t((at.y() - keepOutArea_.top()) / cellSide);
    const size_t cell = row * size_t(keepOutColumns_) + std::min(column, size_t(keepOutColumns_ - 1));
    if (cell >= keepOutCells_.size())
        return nullptr;
    for (const int i : keepOutCells_[cell]) {
        const QRectF& box = keepOut_[size_t(i)];
        // Strictly inside: a dot on the edge has been put there.
        if (at.x() > box.left() && at.x() < box.right() && at.y() > box.top() && at.y() < box.bottom())
            return &box;
    }
    return nullptr;
}

bool FolderMapPhysics::freeDotKeptOut() const
{
    if (keepOutCells_.empty())
        return false;
    for (const MapDot& dot : dots)
        if (!dot.hub && keepOutAt(dot.position))
            return true;
    return false;
}

QPointF FolderMapPhysics::keptOut(QPointF at, QPointF& velocity, const QRectF& room) const
{
    // Boxes may touch: a dot put out of one must not land in the next.
    for (int tries = 0; tries < 4; ++tries) {
        const QRectF* box = keepOutAt(at);
        if (!box)
            return at;
        // Out by the nearest side inside the room, clear of the other boxes where one is.
        const std::pair<double, QPointF> sides[] {{at.x() - box->left(), QPointF(box->left(), at.y())},
            {box->right() - at.x(), QPointF(box->right(), at.y())}, {at.y() - box->top(), QPointF(at.x(), box->top())},
            {box->bottom() - at.y(), QPointF(at.x(), box->bottom())}};
        const std::pair<double, QPointF>* best = nullptr;
        bool bestClear = false;
        for (const auto& side : sides) {
            if (!room.contains(side.second))
                continue;
            const bool clear = !keepOutAt(side.second);
            if (!best || (clear && !bestClear) || (clear == bestClear && side.first < best->first)) {
                best = &side;
                bestClear = clear;
            }
        }
        if (!best)
            return at;
        if (best->second.x() != at.x())
            velocity.setX(0);
        else
            velocity.setY(0);
        at = best->second;
    }
    return at;
}

void FolderMapPhysics::settle(const MapField& field)
{
    group();
    grouped_ = false;
    for (Group& each : groups_) {
        if (!each.hub)
            continue;
        const int count = int(each.dots.size());
        for (int i = 0; i < std::min(count, fanLimit); ++i)
            if (MapDot* dot = each.dots[size_t(i)]) {
                dot->position = kept(field, slotOf(*each.hub, i, count, field.dotSide));
                dot->velocity = {};
            }
    }
    // One step parks the dots beyond each fan and lets close neighbours part.
    step(field);
}

QSet<QUuid> FolderMapPhysics::overflow() const
{
    QSet<QUuid> parked;
    for (auto it = dots.cbegin(); it != dots.cend(); ++it)
        if (it->parked)
            parked.insert(it.key());
    return parked;
}

const std::vector<FolderMapPhysics::Moving>* FolderMapPhysics::moving() const
{
    const bool current = grouped_ && dots.size() == groupedDots_ && order.size() == groupedOrder_ && hubs.size() == groupedHubs_;
    return current && movingWhole_ ? &moving_ : nullptr;
}

bool FolderMapPhysics::group()
{
    if (groups_.size() > 2 * hubs.size() + 8)
        groups_.clear();
    for (Group& each : groups_) {
        each.dots.clear();
        each.hub = nullptr;
        each.tailParked = false;
    }
    free_.dots.clear();
    moving_.clear();
    ++groupings_;
    qsizetype grouped = 0;
    bool missing = false;
    for (const QUuid& id : order) {
        auto found = dots.find(id);
        MapDot* dot = found == dots.end() ? nullptr : &found.value();
        missing = missing || !dot;
        if (dot && dot->hub) {
            Group& into = groups_[*dot->hub];
            if (into.dots.empty()) {
                auto spot = hubs.constFind(*dot->hub);
                into.hub = spot == hubs.cend() ? nullptr : &spot.value();
            }
            into.dots.push_back(dot);
            if (into.dots.size() <= size_t(fanLimit))
                moving_.push_back({&id, dot});
        } else {
            free_.dots.push_back(dot);
            if (dot)
                moving_.push_back({&id, dot});
        }
        grouped += dot ? 1 : 0;
    }
    movingWhole_ = grouped == dots.size();
    return missing;
}

double FolderMapPhysics::step(const MapField& field, bool again)
{
    tick += 1.0 / 60;
    const double s = field.dotSide;
    const double reach = 1.3 * s * s;
    const QRectF inside = room(field);
    const double margin = inside.left();
    // Free dots keep to lanes inside the part of the map that is free: lanes
    // reaching past it pressed the dots flat against the view's border, under
    // the overlay or off the edge.
    const double room = std::min(field.usableWidth > 0 ? field.usableWidth : field.width, field.height);
    const double laneBase = 0.22 * room;
    const double laneGap = std::max(0.0, std::min(0.9 * s, (0.5 * room - margin - laneBase) / 4));

    // Hubs come and go between steps: a group is looked up afresh, unless the
    // caller keeps the grouping and nothing changed since it was made. Most
    // frames of a big folder change nothing, and grouping looks up every dot.
    const bool regroup = !again || !grouped_ || dots.size() != groupedDots_ || order.size() != groupedOrder_ || hubs.size() != groupedHubs_;
    bool missing = false;
    if (regroup) {
        missing = group();
        groupedDots_ = dots.size();
        groupedOrder_ = order.size();
        groupedHubs_ = hubs.size();
    }

    // Dots are parked and unparked as they join or leave a hub's fan: the
    // marks are changed in place and counted, not made again every step.
    qsizetype parked = 0;
    if (parked_ > dots.size())
        parked_ = -1; // parked dots left the map: counted afresh below
    auto park = [&](MapDot* dot, bool on) {
        parked += on ? 1 : 0;
        if (dot->parked == on)
            return;
        dot->parked = on;
        if (parked_ >= 0)
            parked_ += on ? 1 : -1;
        if (on && dot->item)
            parkedSince.push_back({dot->item, dot->position});
    };
    double largest = 0;
    const bool keepingOut = !keepOutCells_.empty();
    auto run = [&](Group& group) {
        const MapHubSpot* hub = group.hub;
        const int count = int(group.dots.size());
        // A hub's dots beyond its fan rest parked on it. Once a step has put
        // them there they stay until the grouping changes: most dots of a big
        // folder, and not looked at again.
        int moving = count;
        if (hub && !regroup && group.tailParked && count > fanLimit) {
            parked += count - fanLimit;
            moving = fanLimit;
        }
        for (int i = 0; i < moving; ++i) {
            // The dots lie scattered in the table: each is asked for from
            // memory well before its turn, so the waits overlap instead of
            // coming one after the other (most of a big swirl's step).
            if (i + prefetchAhead < moving)
                if (const MapDot* later = group.dots[size_t(i + prefetchAhead)])
                    __builtin_prefetch(later);
            MapDot* dot = group.dots[size_t(i)];
            if (!dot)
                continue;
            if (hub && i >= fanLimit) {
                dot->position = hub->position;
                dot->velocity = {};
                park(dot, true);
                continue;
            }
            park(dot, false);
            const QPointF p = dot->position;
            QPointF a;
            if (hub) {
                a = 0.012 * (slotOf(*hub, i, count, s) - p);
            } else {
                const double lane = laneBase + (i % 5) * laneGap;
                const QPointF d = p - field.middle;
                const double r = std::max(std::sqrt(squared(d)), 1.0);
                const QPointF u = d / r;
                a = -0.01 * (r - lane) * u + field.swirl * QPointF(-u.y(), u.x());
            }
            // A hub's parked dots beyond its fan push no one.
            const int last = std::min({count - 1, i + 6, hub ? fanLimit - 1 : count - 1});
            for (int j = std::max(0, i - 6); j <= last; ++j) {
                const MapDot* other = group.dots[size_t(j)];
                if (j == i || !other)
                    continue;
                const QPointF delta = p - other->position;
                const double q = squared(delta);
                // The push grows as two dots near, but no more once they are
                // within a pixel: a dot that stopped all but on the burst point
                // flung the dots still there across the map in one step.
                if (q < reach && q > 0.01)
                    a += delta / std::max(q, 1.0) * s * 0.6 * (1 - q / reach);
            }
            QPointF v = (dot->velocity + a) * 0.86;
            if (hub && std::abs(v.x()) < 0.01 && std::abs(v.y()) < 0.01)
                v = {};
            QPointF moved = p + v;
            // A hub's cards stay off its disc, however their neighbours push.
            if (hub) {
                const QPointF from = moved - hub->position;
                const double apart = std::sqrt(squared(from));
                const double least = hub->radius + 0.75 * s + 1;
                if (apart < least)
                    moved = hub->position + (apart > 0.01 ? from / apart : QPointF(std::cos(hub->angle), std::sin(hub->angle))) * least;
            }
            QPointF clamped(std::clamp(moved.x(), inside.left(), inside.right()), std::clamp(moved.y(), inside.top(), inside.bottom()));
            if (clamped.x() != moved.x())
                v.setX(0);
            if (clamped.y() != moved.y())
                v.setY(0);
            // A free dot swirls round the names; a folder's file rests where
            // no name is put, and on its way passes under one, never stopping
            // behind it.
            if (!hub && keepingOut && keepOutAt(clamped))
                clamped = keptOut(clamped, v, inside);
            largest = std::max(largest, std::abs(clamped.x() - p.x()) + std::abs(clamped.y() - p.y()));
            dot->position = clamped;
            dot->velocity = v;
        }
        group.tailParked = hub != nullptr;
    };

    for (Group& group : groups_)
        run(group);
    run(free_);

    // A dot that left the list since the last step may still be marked: its
    // mark goes, and only the dots this step parked keep theirs.
    if (parked_ != parked) {
        QSet<const MapDot*> now;
        for (const Group& each : std::as_const(groups_))
            if (each.hub)
                for (size_t i = fanLimit; i < each.dots.size(); ++i)
                    if (each.dots[i])
                        now.insert(each.dots[i]);
        for (auto it = dots.begin(); it != dots.end(); ++it)
            it->parked = it->parked && now.contains(&it.value());
        parked_ = now.size();
    }
    // Erasing from the order moves the ids the groups point at.
    grouped_ = !missing;
    if (missing)
        std::erase_if(order, [this](const QUuid& id) { return !dots.contains(id); });
    return largest;
}
