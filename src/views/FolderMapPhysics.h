#pragma once

#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QUuid>
#include <limits>
#include <optional>
#include <vector>

namespace FolderMapItems {
class DotItem;
}

// One file dot of the folder map as the motion sees it.
struct MapDot {
    QPointF position;
    QPointF velocity;
    std::optional<QUuid> hub; // none: a free dot that keeps to a lane round the centre
    bool dimmed = false;
    bool parked = false; // in `overflow`: hidden on its hub beyond the fan
    // The map's drawing of the dot, reached from here: a frame that moves or
    // hides tens of thousands of dots looks none of them up.
    FolderMapItems::DotItem* item = nullptr;
};

// Where a hub stands, as the motion sees it.
struct MapHubSpot {
    QPointF position;
    double radius = 20;
    double angle = 0;
    // How far the nearest other hub stands: a fan opens no wider than keeps
    // its cards off the neighbour's.
    double neighbour = std::numeric_limits<double>::infinity();
};

// What one step needs to know of the view.
struct MapField {
    double dotSide = 22;
    double width = 0;
    double height = 0;
    double rightInset = 0;
    double usableWidth = 0; // not under the overlay or a side panel; 0: the whole width
    QPointF middle;
    double swirl = 0;
};

// The dots' motion: each dot is pulled to its slot in a small fan round its
// hub, free dots keep to five lanes round the centre and swirl along them, and
// close neighbours push apart. Linear in the number of dots: dots only push
// their near neighbours in the list, and dots beyond a hub's fan are parked.
class FolderMapPhysics {
public:
    static constexpr int fanLimit = 6;

    QHash<QUuid, MapDot> dots;
    std::vector<QUuid> order;           // the shown files in their given order
    QHash<QUuid, MapHubSpot> hubs;
    // The dots parked on their hub by the last step (each marked `parked`).
    QSet<QUuid> overflow() const;
    // The drawings of the dots parked by the steps since the view last
    // emptied this, and where those dots rest: the view hides each once, and
    // then need not look at a parked dot again. It empties this right after
    // the steps, before a dot can go.
    struct Parked {
        FolderMapItems::DotItem* item;
        QPointF at;
    };
    std::vector<Parked> parkedSince;
    double tick = 0;

    // Moves every dot once (1/60 s); returns the largest movement of a dot
    // (|dx| + |dy|), 0 when nothing moved. `again`: the grouping of the dots
    // made by an earlier step is used as it is, unless changed() was called
    // since (or the number of dots, hubs or places in the order changed).
    double step(const MapField& field, bool again = false);
    // Says that a dot came or went, a dot's hub or a hub changed, or the order
    // changed: the next step groups the dots afresh.
    void changed()
    {
        grouped_ = false;
        found_ = false;
    }
    // Says that only hubs changed, or the hubs of some dots: no dot came or
    // went and the order stands. The next step groups the dots afresh without
    // looking each one up again (a new plan reaches every dot of a big folder).
    void hubsChanged() { grouped_ = false; }

    // A dot a step may move, and its id.
    struct Moving {
        const QUuid* id;
        MapDot* dot;
    };
    // Every dot that is not parked, as the last step left them, and perhaps
    // some parked ones: after a plan, a frame need not walk the tens of
    // thousands of dots waiting in their hubs. Null when something changed
    // since that step, or some dot is not in the order: then only a walk of
    // every dot finds them.
    const std::vector<Moving>* moving() const;
    // Counts the groupings made: a list kept beside moving() is current while this stays.
    unsigned grouping() const { return groupings_; }

    // Puts every dot that has a hub straight on its slot, with no flight: the
    // map as it looks once the motion has come to rest.
    void settle(const MapField& field);

    // Boxes no free dot stands in (the hubs' names with their counts, the
    // family titles, the hubs' discs and their piles), grown by `margin`: a
    // free dot that comes onto one is put beside it, so none swirls under a
    // name and shows from under it. The motion looks up only the few boxes
    // in the dot's square of the map.
    void setKeepOut(const std::vector<QRectF>& boxes, double margin);
    const std::vector<QRectF>& keepOut() const { return keepOut_; }
    // Whether a free dot stands in a keep-out box now (it moves out with the next step).
    bool freeDotKeptOut() const;

    // Where the i-th of `count` dots of a hub rests in its fan.
    static QPointF slotOf(const MapHubSpot& hub, int i, int count, double side);
    // The angle between two neighbours in a hub's fan of `count` dots, and
    // whether the fan closed up for a near neighbour (its dots then push
    // each other farther off their slots).
    static double fanStep(const MapHubSpot& hub, int count, double side);
    static bool closedUp(const MapHubSpot& hub, int count, double side);
    // The part of the view a dot's centre keeps inside: a card stays clear of
    // the map's edges by more than its shadow, so none reads as cut off by
    // the columns beside the map.
    static QRectF room(const MapField& field);
    static QPointF kept(const MapField& field, QPointF at);

private:
    struct Group {
        const MapHubSpot* hub = nullptr;
        std::vector<MapDot*> dots; // null where an id has no dot; keeps its place
        bool tailParked = false; // its dots beyond the fan were parked by a step since the grouping
    };
    // Sorts the dots of the order into their hubs' groups; true when an id in the order has no dot.
    bool group();
    // `at` moved out of every keep-out box it is in, by the nearest side
    // inside `room`; the velocity stops along the axis it was moved on.
    QPointF keptOut(QPointF at, QPointF& velocity, const QRectF& room) const;
    // The keep-out box `at` is strictly inside, if any.
    const QRectF* keepOutAt(QPointF at) const;
    std::vector<QRectF> keepOut_; // grown by the margin
    // The boxes meeting each square cell of the area they cover, row by row.
    QRectF keepOutArea_;
    int keepOutColumns_ = 0;
    std::vector<std::vector<int>> keepOutCells_;
    static constexpr double cellSide = 32;
    // Kept between steps so a frame allocates nothing once the map has settled.
    QHash<QUuid, Group> groups_;
    Group free_;
    std::vector<Moving> moving_; // made with the grouping
    // Every place of the order with its dot (null where it has none), as last
    // looked up: kept while no dot comes or goes and the order stands.
    std::vector<Moving> foundDots_;
    unsigned groupings_ = 0;
    bool movingWhole_ = false;   // every dot is in a group
    qsizetype parked_ = 0;       // dots marked `parked`, if none left the map since
    bool grouped_ = false; // the groups still point at the dots and the order as they are
    bool found_ = false;   // foundDots_ still points at the dots and the order as they are
    const MapDot* foundFirst_ = nullptr; // the table's first dot then: a table copied or grown moved them all
    // The sizes at the last grouping: a change that was not told still regroups.
    qsizetype groupedDots_ = -1;
    size_t groupedOrder_ = 0;
    qsizetype groupedHubs_ = -1;
};
