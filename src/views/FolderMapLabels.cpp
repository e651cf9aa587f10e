// Where the hubs' name labels and the family titles go: beside their own hub,
// clear of the hubs, their files, each other and whatever stands over the map,
// inside the part of the map on screen. They are placed again whenever that
// part changes (a resize, a zoom, a pan, the end of a camera flight), and a
// name that has to stand off from its hub is tied to it by a thin line.
#include "views/FolderMap.h"

#include "design/VK.h"
#include "design/VKOrbLoader.h"
#include "design/VKType.h"
#include "views/FolderMapItems.h"
#include "views/FolderMapLayout.h"
#include "views/FolderMapPhysics.h"
#include "views/MapText.h"

#include <QGraphicsPathItem>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QTimer>
#include <QPen>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <limits>
#include <functional>
#include <map>
#include <cmath>

namespace {

// Farther than this (in screen points) from its disc, a name gets its line.
constexpr double leaderAfter = 14;

// Tells of a watched widget's showing, hiding, moving and resizing.
class Watch : public QObject {
public:
    Watch(QObject* parent, std::function<void()> changed)
        : QObject(parent)
        , changed_(std::move(changed))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Show || type == QEvent::Hide || type == QEvent::Move || type == QEvent::Resize)
            changed_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> changed_;
};

} // namespace

void FolderMap::setCoveredBy(QWidget* card)
{
    if (coveredBy_ == card)
        return;
    coveredBy_ = card;
    if (!card)
        return;
    // The card is placed as it shows: the names follow once it stands.
    card->installEventFilter(new Watch(this, [this] {
        if (relabelPosted_)
            return;
        relabelPosted_ = true;
        QTimer::singleShot(0, this, [this] {
            relabelPosted_ = false;
            placeLabels();
        });
    }));
}

QRectF FolderMap::coverInView() const
{
    if (!coveredBy_ || !coveredBy_->isVisible())
        return {};
    return QRectF(viewport()->mapFromGlobal(coveredBy_->mapToGlobal(QPoint(0, 0))), QSizeF(coveredBy_->size()));
}

MapText* FolderMap::makeTitle(const FolderMapLayout::FamilyRun& run, const FolderMapLayout::Frame& frame, const QColor& colour)
{
    const bool d = VK::isDark(this);
    const QString text = FolderMapLayout::runTitle(run);
    // Arabic has no capitals to carry a small title: it is set a size larger.
    MapText* title = textItem(VKType::isRightToLeft(text) ? 12 : 10.5, QFont::Bold, FolderMapItems::alpha(colour, 0.9));
    const QColor ink = VK::text().resolved(d);
    title->setColor(QColor::fromRgbF(colour.redF() * 0.7 + ink.redF() * 0.3, colour.greenF() * 0.7 + ink.greenF() * 0.3,
        colour.blueF() * 0.7 + ink.blueF() * 0.3));
    title->setStyled(text, 1.2);
    const double width = std::ceil(QFontMetricsF(title->font()).horizontalAdvance(text)) + 16;
    title->setSize({width, 15});
    title->setPos(FolderMapLayout::titleCentre(run, frame, width));
    title->setRotation(FolderMapLayout::titleTilt(run));
    title->setZValue(-1);
    return title;
}

double FolderMap::pileReach(const FolderMapLayout::Frame& frame) const
{
    // A big plan's hubs are mostly of the widest size: the look stops at the first.
    const double widestDisc = FolderMapLayout::hubRadius(std::numeric_limits<int>::max());
    double widest = 0;
    for (auto it = hubs_.begin(); it != hubs_.end() && widest < widestDisc; ++it)
        widest = std::max(widest, FolderMapLayout::hubRadius(it->second->bucket.itemIDs.size()));
    const double side = frame.dotSide(int(hubs_.size()), int(nodeItems_.size() + waiting_.size()), nodeScale_);
    return hubs_.empty() ? 0 : FolderMapLayout::pileReach(widest, side);
}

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
    if (const QRectF card = coverInView(); !card.isEmpty())
        seen.covered.push_back(inWorld(card));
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
        physics_.setKeepOut({}, 0);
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
        // A fan holds fanLimit cards, and its shape depends on no more: the
        // count stops there, not at the tens of thousands of a big folder.
        int count = 0;
        for (auto id = hub->bucket.itemIDs.begin(); hub->bucket.isEnabled && id != hub->bucket.itemIDs.end() && count < FolderMapPhysics::fanLimit; ++id)
            count += (physics_.dots.contains(*id) || waiting_.contains(*id)) && !plan_.unticked.contains(*id) ? 1 : 0;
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
    std::vector<QRectF> names; // the titles' and names' boxes, that no dot stands on
    for (const Zone& zone : zones_) {
        const QSizeF size = FolderMapLayout::turned(zone.title->size(), zone.title->rotation()) * k;
        // A title turned along its arc meets a card only where its own turned box does.
        const auto onCards = [&](const QRectF& box) {
            QTransform turn;
            turn.translate(box.center().x(), box.center().y()).rotate(zone.title->rotation());
            const QPolygonF text = turn.map(QPolygonF(QRectF(-zone.title->size().width() * k / 2, -zone.title->size().height() * k / 2,
                zone.title->size().width() * k, zone.title->size().height() * k)));
            return std::any_of(cards.begin(), cards.end(), [&](const QRectF& card) { return text.intersects(QPolygonF(card)); });
        };
        // Out past the files resting by its arc, when they reach it.
        const QPointF away = zone.home - middle();
        const QPointF out = away / std::max(1.0, std::hypot(away.x(), away.y()));
        QRectF box(zone.home - QPointF(size.width() / 2, size.height() / 2), size);
        for (int step = 0; step < 40 && onCards(box); ++step)
            box.translate(4 * k * out);
        // A title reaching onto the screen at all comes whole inside it.
        const QRectF seenArea = onScreen();
        const auto inRoom = [&](const QRectF& at) { return at.intersects(seenArea) ? at.translated(FolderMapLayout::intoRoom(at, seen.room)) : at; };
        // A title pressed against the map's edge (zoomed in or out) onto
        // another title or onto files moves along its arc until it is clear.
        const auto clear = [&](const QRectF& at) {
            return !onCards(at) && std::none_of(names.begin(), names.end(), [&](const QRectF& title) {
                return title.adjusted(-2 * k, -2 * k, 2 * k, 2 * k).intersects(at);
            });
        };
        QRectF placed = inRoom(box);
        const QPointF along(-out.y(), out.x());
        for (int step = 1; step < 40 && !clear(placed); ++step)
            for (const double sign : {1.0, -1.0})
                if (const QRectF moved = inRoom(box.translated(sign * step * 4 * k * along)); clear(moved)) {
                    placed = moved;
                    break;
                }
        zone.title->setPos(placed.center());
        obstacles.push_back(placed.adjusted(-4 * k, -4 * k, 4 * k, 4 * k));
        keepOff.push_back(obstacles.back());
        names.push_back(placed);
    }
    QPainterPath lines;
    const QRectF screen = onScreen();
    // A folder under the covering card is out of sight as one off the screen is.
    const QRectF covering = coverInView();
    const QRectF card = covering.isEmpty() ? QRectF() : QRectF(worldAt(covering.topLeft()), covering.size() / zoom_);
    // Names are placed across the map from one side to the other: on a
    // crowded ring the names above and below the orb then alternate, one by
    // its hub and the next a step farther in, and none is left squeezed
    // between two placed before it.
    std::vector<Hub*> across = shown;
    std::stable_sort(across.begin(), across.end(), [](const Hub* a, const Hub* b) { return a->position.x() < b->position.x() - 1e-6; });
    for (Hub* hub : across) {
        // A hub out of sight has no name on screen: pulled in from beside it,
        // the name would stand by another hub and read as its.
        const QRectF disc(hub->position - QPointF(hub->radius, hub->radius), QSizeF(2 * hub->radius, 2 * hub->radius));
        const bool inSight = screen.intersects(disc) && !(card.isValid() && card.contains(disc));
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
        names.push_back(box);
        if (const auto line = FolderMapLayout::leader(hub->position, hub->radius, box, leaderAfter * k)) {
            lines.moveTo(line->p1());
            lines.lineTo(line->p2());
        }
    }
    // No free file swirls under a name, a title, a folder's disc or the
    // files resting round it: the dots keep a little air round each.
    for (const Hub* hub : shown)
        names.emplace_back(hub->position - QPointF(hub->radius, hub->radius), QSizeF(2 * hub->radius, 2 * hub->radius));
    names.insert(names.end(), cards.begin(), cards.end());
    physics_.setKeepOut(names, dot / 2 + 2 * k);
    if (physics_.freeDotKeptOut())
        wake();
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
        const QSizeF size = FolderMapLayout::turned(zone.title->size(), zone.title->rotation());
        boxes.emplace_back(viewPoint(zone.title->pos()) - QPointF(size.width(), size.height()) / 2, size);
    }
    return boxes;
}

std::vector<QPolygonF> FolderMap::titleShapes() const
{
    std::vector<QPolygonF> shapes;
    for (const Zone& zone : zones_) {
        const QSizeF size = zone.title->size();
        QTransform turn;
        turn.translate(viewPoint(zone.title->pos()).x(), viewPoint(zone.title->pos()).y()).rotate(zone.title->rotation());
        shapes.push_back(turn.map(QPolygonF(QRectF(QPointF(-size.width() / 2, -size.height() / 2), size))));
    }
    return shapes;
}

int FolderMap::leaderCount() const { return leaders_ ? leaders_->path().elementCount() / 2 : 0; }
