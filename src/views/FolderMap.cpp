#include "views/FolderMap.h"

#include "core/Clock.h"
#include "core/Digits.h"
#include "core/L.h"
#include "design/Pill.h"
#include "design/VK.h"
#include "design/VKCard.h"
#include "design/VKMotion.h"
#include "design/VKOrbLoader.h"
#include "design/VKType.h"
#include "reading/Thumbnails.h"
#include "views/MapOverlay.h"
#include "views/PreviewCard.h"
#include "views/MapText.h"
#include "views/FolderMapItems.h"

#include <QElapsedTimer>
#include <QGraphicsPathItem>
#include <QGuiApplication>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTimer>
#include <QWindow>
#include <cmath>

using namespace FolderMapItems;

namespace {

// A voice bar fills itself instead of being an opaque widget: Qt cuts opaque
// widgets out of the map's paints, and a paint of the map with holes in it
// costs as much as a whole one yet never counts as one, so the map was
// painted again for the change it had already shown.
class VoiceBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), palette().window()); }
};

constexpr qint64 frameMs = 33; // the loop's 1/30 s

bool dark(const QWidget* widget) { return VK::isDark(widget); }

} // namespace

FolderMap::FolderMap(QWidget* parent)
    : QGraphicsView(parent)
    , scene_(new QGraphicsScene(this))
{
    build();
}

FolderMap::~FolderMap()
{
    for (Node* node : std::as_const(nodeItems_))
        delete node;
}

void FolderMap::build()
{
    // Thousands of dots move every frame: a spatial index would cost more than it saves.
    scene_->setItemIndexMethod(QGraphicsScene::NoIndex);
    // The view shows its own part of the world; a scene without a fixed rect
    // measures every item again whenever any of them moves.
    scene_->setSceneRect(QRectF(-1e5, -1e5, 2e5, 2e5));
    setScene(scene_);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setRenderHint(QPainter::Antialiasing);
    // Every change of an item makes the scene paint the whole window on the
    // spot, so pictures arriving, pulses and the frame loop each paint it again
    // between two frames: the map asks for its paints itself, one a frame.
    setViewportUpdateMode(QGraphicsView::NoViewportUpdate);
    scene_->installEventFilter(this);
    // No kept picture of the background: filling the view costs no more than
    // copying one, the drifting dust would redraw it every frame anyway, and
    // each new size of the view would make a fresh one, whose untouched memory
    // costs more to fill than the whole paint.
    setCacheMode(QGraphicsView::CacheNone);
    // drawBackground() covers the whole view opaquely: the view's own fill
    // underneath would be a second fill of the whole map on every paint.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setOptimizationFlags(QGraphicsView::DontSavePainterState | QGraphicsView::DontAdjustForAntialiasing);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setMouseTracking(true);
    setLayoutDirection(Qt::LeftToRight); // a picture, not text: the ring turns the same way in every language

    // The frame's drawing is antialiased and dashed: kept as pictures, a still
    // part costs a copy per frame instead of a redraw among thousands of moving dots.
    const auto kept = [this] {
        auto* item = new KeptPathItem;
        scene_->addItem(item);
        return item;
    };
    grid_ = kept();
    for (int k = 0; k < 3; ++k)
        rings_.push_back(kept());
    links_ = new LinksItem;
    links_->setZValue(-2);
    scene_->addItem(links_);
    dots_ = new DotsItem(false);
    raisedDots_ = new DotsItem(true);
    dots_->partner = raisedDots_;
    raisedDots_->partner = dots_;
    raisedDots_->setZValue(900);
    scene_->addItem(dots_);
    scene_->addItem(raisedDots_);
    progressRing_ = kept();
    progressRing_->setOpacity(0);
    spokes_ = kept();
    sweep_ = scene_->addPath(QPainterPath());
    sweep_->setFlag(QGraphicsItem::ItemIgnoresTransformations); // its wedge keeps its size at any zoom
    sweep_->setZValue(-3);
    sweep_->setOpacity(0);
    grid_->setZValue(-8);
    for (QGraphicsPathItem* ring : rings_)
        ring->setZValue(-7);
    progressRing_->setZValue(-6);
    spokes_->setZValue(-4);

    captionBox_ = new QWidget(this);
    auto* glass = new VKGlassView(20, false, captionBox_);
    glass->lower();
    subtitle_ = new QLabel(captionBox_);
    subtitle_->setTextFormat(Qt::PlainText);
    subtitle_->setWordWrap(true);
    subtitle_->setFont(VKType::system(14, QFont::Medium));
    subtitle_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    for (int i = 0; i < 5; ++i) {
        auto* bar = new VoiceBar(captionBox_);
        bars_.push_back(bar);
    }
    captionBox_->hide();
    preview_ = new PreviewCard(this);

    orb_ = new VKOrbLoader(120, VKOrbLoader::Mode::spin, this);
    orb_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The orb spins only while the map is busy, and the busy map repaints
    // everything over it about thirty times a second: the orb is drawn anew
    // with those frames rather than repainting its part of the window between them.
    orb_->setOwnFrames(false);
    hud_ = new MapOverlay(this);

    zoomButtons_ = new QWidget(this);
    auto* row = new QHBoxLayout(zoomButtons_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    struct ZoomButton {
        const char* symbol;
        QString tip;
        void (FolderMap::*action)();
    };
    const ZoomButton buttons[] = {
        {"plus.magnifyingglass", L::t(QStringLiteral("Zoom in (or pinch)"), QStringLiteral("كبّر (أو اقرص)")), &FolderMap::zoomIn},
        {"minus.magnifyingglass", L::t(QStringLiteral("Zoom out"), QStringLiteral("صغّر")), &FolderMap::zoomOut},
        {"arrow.up.left.and.down.right.magnifyingglass",
            L::t(QStringLiteral("See everything (or double-click empty space)"), QStringLiteral("اعرض كل شيء (أو انقر مرتين في مساحة فارغة)")),
            &FolderMap::fit},
    };
    for (const ZoomButton& button : buttons) {
        auto* pill = new Pill(QString(), QString::fromLatin1(button.symbol), false);
        pill->setToolTip(button.tip);
        pill->setAccessibleName(button.tip);
        connect(pill, &QAbstractButton::clicked, this, button.action);
        row->addWidget(pill);
    }

    connect(&VK::Hub::shared(), &VK::Hub::changed, this, [this] { recolour(); });
    recolour();
    // The orb starts at the resting energy without the setter's effects.
    orb_->pause();
}

MapText* FolderMap::textItem(double size, QFont::Weight weight, const QColor& color)
{
    auto* text = new MapText(size, weight, color);
    scene_->addItem(text);
    return text;
}

FolderMapLayout::Frame FolderMap::layoutFrame() const
{
    FolderMapLayout::Frame frame;
    frame.bounds = viewport()->size();
    frame.rightInset = rightInset_;
    frame.overlayRight = QGuiApplication::layoutDirection() == Qt::RightToLeft;
    frame.pileReach = pileReach_;
    return frame;
}

// Sized for every dot the map will show, also those still waiting to be made.
double FolderMap::dotSide() const { return layoutFrame().dotSide(int(hubs_.size()), int(nodeItems_.size() + waiting_.size()), nodeScale_); }

QRect FolderMap::orbGeometry() const { return orb_->geometry(); }

void FolderMap::recolour()
{
    const bool d = dark(this);
    QPen grid(alpha(VK::accent().resolved(d), 0.07), 1);
    grid.setDashPattern({2, 6});
    grid_->setPen(grid);
    const QColor ringColors[] = {VK::accent().resolved(d), VK::accent().resolved(d), VK::accent().resolved(d)};
    const QVector<qreal> dashes[] = {{36, 14, 6, 14}, {3, 7}, {90, 30}};
    for (int k = 0; k < 3; ++k) {
        QPen pen(alpha(ringColors[k], 0.55 - 0.12 * k), k == 0 ? 2 : 1);
        pen.setDashPattern(dashes[k]);
        rings_[size_t(k)]->setPen(pen);
    }
    QPen progress(VK::accent().resolved(d), 3);
    progress.setCapStyle(Qt::RoundCap);
    progressRing_->setPen(progress);
    spokes_->setPen(QPen(alpha(VK::accent().resolved(d), 0.18), 1));
    sweep_->setPen(Qt::NoPen);
    sweep_->setBrush(alpha(VK::accent().resolved(d), 0.1));
    QPalette palette = subtitle_->palette();
    palette.setColor(QPalette::WindowText, VK::text().resolved(d));
    palette.setColor(QPalette::Text, VK::text().resolved(d)); // a label in a scroll area draws with Text
    subtitle_->setPalette(palette);
    for (QWidget* bar : bars_) {
        QPalette fill = bar->palette();
        fill.setColor(QPalette::Window, VK::accent().resolved(d));
        bar->setPalette(fill);
    }
    for (auto& [id, hub] : hubs_) {
        hub->disc->color = VK::accent().resolved(d);
        hub->disc->update();
        hub->label->setColor(VK::text().resolved(d));
        hub->label->setBackdrop(VK::panel().resolved(d), VK::line().resolved(d), VKRadius::control);
        hub->count->setColor(VK::accent().resolved(d));
    }
    if (!plan_.buckets.empty())
        refresh(plan_, {});
    viewport()->update();
}

// ---------------------------------------------------------------- layout

void FolderMap::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    relayout();
}

void FolderMap::relayout()
{
    followMiddle();
    const FolderMapLayout::Frame frame = layoutFrame();
    const QSizeF size = frame.bounds;
    const QPointF centre = frame.middle();
    const double orbSide = frame.orbSide();
    applyZoom();

    QPainterPath grid;
    const double r0 = 0.5 * std::min(size.height(), size.width() - rightInset_);
    for (double f : {0.2, 0.4, 0.6, 0.8, 1.0, 1.2, 1.4})
        grid.addEllipse(centre, f * r0, f * r0);
    for (int j = 0; j < 12; ++j) {
        grid.moveTo(centre);
        grid.lineTo(centre + size.width() * QPointF(std::cos(j * 2 * M_PI / 12), std::sin(j * 2 * M_PI / 12)));
    }
    grid_->setPath(grid);
    for (int k = 0; k < 3; ++k) {
        const double d = 2 * (orbSide / 2 + 10 + 9 * k);
        QPainterPath ring;
        ring.addEllipse(QPointF(), d / 2, d / 2);
        rings_[size_t(k)]->setPath(ring);
        rings_[size_t(k)]->setPos(centre);
    }
    setProgress(progress_);

    const bool rtl = frame.overlayRight;
    hud_->adjustSize();
    hud_->move(rtl ? int(size.width()) - 16 - hud_->width() : 16, 16);
    zoomButtons_->adjustSize();
    zoomButtons_->move(rtl ? int(size.width()) - 16 - zoomButtons_->width() : 16, int(size.height()) - zoomButtons_->height() - 16);
    layoutCaption();
    placeHubs();
    if (sweep_->scene())
        setSweep(sweepOn_);
    wake();
}

void FolderMap::applyZoom()
{
    const QSizeF size = viewport()->size();
    // A world point p shows at p × zoom + pan: the visible part of the scene starts at −pan / zoom.
    setTransform(QTransform::fromScale(zoom_, zoom_));
    setSceneRect(QRectF(-pan_ / zoom_, size / zoom_));
    const double side = orbSide() * zoom_;
    const QPointF at = middle() * zoom_ + pan_;
    const QRect box = QRectF(at.x() - side / 2, at.y() - side / 2, side, side).toRect();
    orb_->setFixedSize(box.size());
    orb_->move(box.topLeft());
}

void FolderMap::setRightInset(double inset)
{
    rightInset_ = inset;
    relayout();
}

void FolderMap::setNodeScale(double scale)
{
    nodeScale_ = scale;
    resizeNodes();
}

void FolderMap::resizeNodes()
{
    // Most showings keep the side the dots already have: then they are not walked.
    const double side = dotSide();
    if (side == nodesSide_)
        return;
    nodesSide_ = side;
    // Through the sets that draw them: a walk of their lists, not of the files' table.
    dots_->resizeAll(side);
    raisedDots_->resizeAll(side);
}

void FolderMap::placeHubs()
{
    std::vector<QUuid> shown;
    std::vector<QString> families;
    for (const QUuid& id : hubOrder_)
        if (hubs_.count(id)) {
            shown.push_back(id);
            families.push_back(FolderMapLayout::family(hubs_.at(id)->bucket, plan_));
        }
    pileReach_ = FolderMapLayout::runCount(families) >= 2 ? pileReach(layoutFrame()) : 0; // arcs stand past the piles
    const FolderMapLayout::Frame frame = layoutFrame();
    // Arcs of an earlier plan go with its hubs, also when the new plan has none.
    dropTweens(QStringLiteral("arc:"));
    for (const Zone& zone : zones_) {
        delete zone.arc;
        delete zone.title;
    }
    zones_.clear();
    if (shown.empty() || frame.bounds.width() <= 0) {
        placeLabels();
        drawSpokes();
        return;
    }
    std::vector<FolderMapLayout::FamilyRun> runs;
    const auto places = FolderMapLayout::ring(frame, families, &runs);
    const bool still = VKMotion::isStill();
    for (size_t i = 0; i < shown.size(); ++i) {
        Hub& hub = *hubs_.at(shown[i]);
        hub.angle = places[i].angle;
        hub.position = places[i].position;
        hub.radius = FolderMapLayout::hubRadius(hub.bucket.itemIDs.size());
        physics_.hubs[shown[i]] = {hub.position, hub.radius, hub.angle, places[i].neighbour};
        physics_.hubsChanged();
        hub.disc->resize(hub.radius);
        const QPointF from = hub.disc->pos();
        const QPointF to = hub.position;
        HubDisc* disc = hub.disc;
        if (still || from == to || placingFresh_) {
            disc->setPos(to);
        } else {
            animate(QStringLiteral("hub:") + shown[i].toString(), 0.6, [disc, from, to](double t) {
                const double e = t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
                disc->setPos(from + (to - from) * e);
            });
        }
    }
    const bool d = dark(this);
    if (runs.size() >= 2) {
        for (const auto& run : runs) {
            const QColor colour = VK::accent().resolved(d);
            const auto points = FolderMapLayout::arcPoints(run, frame);
            QPainterPath path(points.front());
            for (size_t i = 1; i < points.size(); ++i)
                path.lineTo(points[i]);
            auto* arc = new KeptPathItem(path);
            arc->setPen(QPen(alpha(colour, 0.55), 3, Qt::SolidLine, Qt::RoundCap));
            scene_->addItem(arc);
            arc->setZValue(-5);
            if (zonesToDraw_ && !still) {
                const double delay = 0.6 + 0.15 * double(zones_.size());
                QPainterPath full = path;
                arc->setPath(QPainterPath());
                animate(QStringLiteral("arc:") + QString::number(zones_.size()), delay + 1.0, [arc, full, delay](double t) {
                    const double seconds = t * (delay + 1.0);
                    const double drawn = std::clamp(seconds - delay, 0.0, 1.0);
                    const double e = drawn < 0.5 ? 2 * drawn * drawn : 1 - std::pow(-2 * drawn + 2, 2) / 2;
                    QPainterPath part;
                    const int steps = 64;
                    for (int i = 0; i <= steps && i <= int(e * steps); ++i) {
                        const QPointF p = full.pointAtPercent(double(i) / steps);
                        i == 0 ? part.moveTo(p) : part.lineTo(p);
                    }
                    arc->setPath(part);
                });
            }
            MapText* title = makeTitle(run, frame, colour);
            zones_.push_back({arc, title, title->pos()});
        }
        zonesToDraw_ = false;
    }
    // Fresh hubs get their names and counts next, and are labelled with them.
    if (placingFresh_)
        return;
    placeLabels();
    drawSpokes();
}

// ---------------------------------------------------------------- hubs, dots, labels

void FolderMap::show(const CentreState& state)
{
    // Taken by reference: a conditional between the run's list and an empty one would copy every file.
    static const std::vector<DariVado> noItems;
    static const VizeVuzi noPlan;
    showListing(state.items ? *state.items : noItems, state.plan ? *state.plan : noPlan, state.away, state.items ? state.fileOf : nullptr);
    if (state.score)
        hud_->setScore(*state.score);
}

void FolderMap::refresh(const CentreState& state)
{
    static const VizeVuzi noPlan;
    const VizeVuzi& plan = state.plan ? *state.plan : noPlan;
    bool newFolder = false;
    for (const Bucket& bucket : plan.buckets)
        newFolder = newFolder || !hubs_.count(bucket.id);
    // A plan that adds folders is drawn afresh; small changes keep the hubs in place.
    if (newFolder || plan.buckets.size() != hubs_.size())
        show(state);
    else {
        refresh(plan, state.away);
        if (state.score)
            hud_->setScore(*state.score);
    }
}

void FolderMap::show(const std::vector<DariVado>& items, const VizeVuzi& plan, const QSet<QUuid>& away)
{
    showListing(items, plan, away, nullptr);
}

void FolderMap::takeFiles(const std::vector<DariVado>& items)
{
    if (fileOf_) {
        items_.clear();
        itemAt_.clear();
    } else {
        bool sameFiles = items_.size() == items.size();
        for (size_t i = 0; sameFiles && i < items.size(); ++i)
            sameFiles = items_[i].id == items[i].id;
        items_ = items;
        if (!sameFiles) {
            itemAt_.clear();
            itemAt_.reserve(qsizetype(items_.size()));
            for (size_t i = 0; i < items_.size(); ++i)
                itemAt_.insert(items_[i].id, qsizetype(i));
        }
    }
}

void FolderMap::showListing(const std::vector<DariVado>& items, const VizeVuzi& plan, const QSet<QUuid>& away,
    std::function<const DariVado*(const QUuid&)> fileOf)
{
    fileOf_ = std::move(fileOf);
    takeFiles(items);
    keepPlan(plan);
    std::vector<QUuid> shown;
    shown.reserve(items.size());
    for (const DariVado& item : items)
        if (!away.contains(item.id))
            shown.push_back(item.id);
    // The waiting dots of an earlier listing give way to this one's.
    unplaced_.clear();
    waiting_.clear();
    std::vector<Unplaced> fresh;
    // A plan shown again over the same files finds every dot in the order it
    // already has: then no dot is looked up, and the motion keeps the dots it found.
    const bool sameDots = shown == physics_.order && physics_.order.size() == size_t(nodeItems_.size());
    if (!sameDots) {
        physics_.order.clear();
        for (const QUuid& id : shown) {
            if (nodeItems_.contains(id))
                physics_.order.push_back(id);
            else
                fresh.push_back({id, false});
        }
    }
    // The dots of files no longer shown go. Mostly every dot stays: then the
    // dots are not walked at all.
    if (physics_.order.size() != size_t(nodeItems_.size())) {
        const QSet<QUuid> keep(physics_.order.begin(), physics_.order.end());
        for (auto it = nodeItems_.begin(); it != nodeItems_.end();) {
            if (keep.contains(it.key())) {
                ++it;
                continue;
            }
            forgetParked(it.value()->item);
            delete it.value()->item;
            delete it.value();
            physics_.dots.remove(it.key());
            it = nodeItems_.erase(it);
        }
    }
    wantedOrder_ = std::move(shown);
    orderAfresh();
    // Every wanted dot is made: the order is whole as it stands.
    if (fresh.empty()) {
        orderedUpTo_ = wantedOrder_.size();
        orderedCount_ = orderBuilt_ = physics_.order.size();
    }
    if (!sameDots)
        physics_.changed();
    queueDots(std::move(fresh));
    // Rebuilding the hubs refreshes them and every dot against the plan just taken.
    rebuildHubs(away);
    resizeNodes();
    // A big listing, or a big map's new plan, arrives in the same turn as the
    // window's first paint of it: its first slice waits for a turn of its own.
    if (unplaced_.size() > size_t(mostDotsPerSlice) || replanAt_ < replanning_.size())
        placeDotsSoon();
    else
        placeDots(sliceMs);
    wake();
}

void FolderMap::setThumbnails(Thumbnails* thumbnails)
{
    thumbnails_ = thumbnails;
    preview_->setThumbnails(thumbnails);
    for (auto it = nodeItems_.constBegin(); it != nodeItems_.constEnd(); ++it)
        if (it.value()->item->picture.isNull())
            loadPicture(it.key());
}

void FolderMap::loadPicture(const QUuid& id)
{
    // Looked up in the listing as the dot is made, not copied for every file
    // on the turn a listing is shown: a big folder's dots come a slice at a time.
    const DariVado* file = item(id);
    if (!file)
        return;
    if (Node* node = nodeItems_.value(id))
        node->item->kind = file->kind;
    if (!thumbnails_)
        return;
    // Pictures arrive on the main thread; a dot gone by then is skipped. They
    // come small, made on the worker, so thousands draw quickly; the thumbnails
    // keep them on their shelf for an undo that brings thousands back at once.
    QPointer<FolderMap> self(this);
    thumbnails_->loadSquare(file->url, file->kind, QSizeF(130, 130), 64, [self, id](const SquareShelf::Square& picture, Thumbnails::Look) {
        if (!self)
            return;
        const auto node = self->nodeItems_.constFind(id);
        if (node == self->nodeItems_.cend())
            return;
        DotItem* dot = (*node)->item;
        dot->picture = picture;
        dot->update();
    });
}

const DariVado* FolderMap::item(const QUuid& id) const
{
    if (fileOf_)
        return fileOf_(id);
    const auto at = itemAt_.constFind(id);
    return at == itemAt_.cend() ? nullptr : &items_[size_t(*at)];
}

void FolderMap::rebuildHubs(const QSet<QUuid>& away)
{
    const bool hadHubs = !hubs_.empty();
    std::map<QString, OldHub> old;
    for (const auto& [id, hub] : hubs_)
        old.emplace(hub->bucket.name, OldHub {hub->position, hub->radius, hub->bucket});
    dropTweens(QStringLiteral("hub:"));
    dropTweens(QStringLiteral("slide:"));
    dropTweens(QStringLiteral("bloom:"));
    dropTweens(QStringLiteral("fade:"));
    dropTweens(QStringLiteral("bounce:"));
    rolls_.clear();
    for (auto& [id, hub] : hubs_) {
        delete hub->disc;
        delete hub->label;
        delete hub->count;
    }
    hubs_.clear();
    physics_.hubs.clear();
    physics_.hubsChanged();
    hubOrder_ = FolderMapLayout::ringOrder(plan_);
    const bool d = dark(this);
    const QColor colour = VK::accent().resolved(d);
    for (const Bucket& bucket : plan_.buckets) {
        auto hub = std::make_unique<Hub>(bucket);
        hub->disc = new HubDisc;
        hub->disc->color = colour;
        if (const auto symbol = VKSymbol::image(bucket.symbol, 30, QFont::DemiBold))
            hub->disc->symbol = symbol->pixmap(colour, 2.0);
        hub->disc->setZValue(500);
        hub->disc->setPos(middle());
        scene_->addItem(hub->disc);
        hub->label = textItem(12, QFont::DemiBold, VK::text().resolved(d));
        hub->label->setBackdrop(VK::panel().resolved(d), VK::line().resolved(d), VKRadius::control);
        hub->label->setZValue(950);
        hub->count = textItem(11, QFont::DemiBold, colour);
        hub->count->setFont(VKType::number(11, QFont::DemiBold));
        hub->count->setZValue(950);
        hub->count->setSize({80, 14});
        int shown = 0;
        for (const QUuid& id : bucket.itemIDs)
            shown += away.contains(id) ? 1 : 0;
        hub->shown = shown;
        hub->position = middle();
        hub->label->setPos(middle());
        hub->count->setPos(middle());
        hubs_[bucket.id] = std::move(hub);
    }
    if (!hadHubs && !hubs_.empty())
        zonesToDraw_ = true;
    // The new hubs stand at their places at once; the change is shown on top.
    placingFresh_ = true;
    placeHubs();
    placingFresh_ = false;
    refresh(plan_, away);
    showChanges(old);
    // The lines to the dots follow the frames; a plan without dots runs none,
    // and the old hubs' lines would stay drawn where those hubs stood.
    drawLinks();
}

void FolderMap::refresh(const VizeVuzi& plan, const QSet<QUuid>& away)
{
    if (&plan != &plan_)
        keepPlan(plan);
    for (const Bucket& bucket : plan.buckets) {
        auto found = hubs_.find(bucket.id);
        if (found == hubs_.end())
            continue;
        Hub& hub = *found->second;
        hub.bucket = bucket;
        int ticked = 0;
        int landed = 0;
        for (const QUuid& id : bucket.itemIDs) {
            if (plan.unticked.contains(id))
                continue;
            ++ticked;
            landed += away.contains(id) ? 1 : 0;
        }
        hub.shown = landed;
        const int number = landed > 0 ? landed : ticked;
        // A counting label is the count-up's until it ends; it ends at the new number.
        if (auto rolling = rolls_.find(bucket.id); rolling != rolls_.end())
            rolling->target = number;
        else if (!absorbDone_)
            hub.count->setPlain(L::digits(QString::number(number)));
        hub.label->setPlain(FolderMapLayout::shortName(bucket, plan.buckets));
        hub.disc->setOpacity(bucket.isEnabled ? 1.0 : 0.35);
    }
    if (viewport()->width() > 0)
        placeLabels();
    takePlan();
    drawSpokes();
    wake();
}

void FolderMap::drawSpokes()
{
    QPainterPath path;
    const QPointF centre = middle();
    for (const auto& [id, hub] : hubs_) {
        if (!hub->bucket.isEnabled)
            continue;
        const QPointF p = hub->position;
        const QPointF control = (centre + p) / 2 + 0.15 * QPointF(p.y() - centre.y(), -(p.x() - centre.x()));
        path.moveTo(centre);
        path.quadTo(control, p);
    }
    spokes_->setPath(path);
}

// ---------------------------------------------------------------- liveness

bool FolderMap::isOnScreen() const
{
    bool shownInWindow = true;
    for (const QWidget* w = this; w; w = w->parentWidget()) {
        if (w->isWindow() && w != this)
            break;
        if (w->isHidden())
            shownInWindow = false;
    }
    if (onScreenOverride_)
        return *onScreenOverride_ && shownInWindow;
    const QWidget* top = window();
    if (!top || !top->isVisible() || (top->windowState() & Qt::WindowMinimized) || covered_ || !shownInWindow)
        return false;
    const QWindow* handle = top->windowHandle();
    return handle && handle->isExposed();
}

void FolderMap::setOnScreenOverride(std::optional<bool> value)
{
    onScreenOverride_ = value;
    liveChanged();
}

void FolderMap::watchWindow()
{
    QWidget* top = window();
    if (top == watchedWindow_)
        return;
    if (watchedWindow_) {
        watchedWindow_->removeEventFilter(this);
        if (QWindow* handle = watchedWindow_->windowHandle())
            handle->removeEventFilter(this);
    }
    watchedWindow_ = top;
    covered_ = false;
    if (top != this)
        top->installEventFilter(this);
    if (QWindow* handle = top->windowHandle())
        handle->installEventFilter(this);
}

bool FolderMap::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scene_ && event->type() == QEvent::MetaCall) {
        // The scene's queued work (its dirty items, updates) means something on it changed.
        requestPaint();
        // The scene ends that work by painting the window on the spot, on top
        // of all this turn of the loop did before; so two paints could follow
        // one another with no turn between. The window's paint keeps its own
        // place in the loop instead.
        sceneCall_ = true;
        static_cast<QObject*>(scene_)->event(event);
        sceneCall_ = false;
        return true;
    }
    if (sceneCall_ && watched == watchedWindow_ && event->type() == QEvent::UpdateRequest) {
        QCoreApplication::postEvent(watched, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
        return true;
    }
    switch (event->type()) {
    case QEvent::WindowBlocked:
        covered_ = true;
        liveChanged();
        break;
    case QEvent::WindowUnblocked:
        covered_ = false;
        liveChanged();
        break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
    case QEvent::Expose:
        liveChanged();
        break;
    default:
        break;
    }
    return QGraphicsView::eventFilter(watched, event);
}

void FolderMap::changeEvent(QEvent* event)
{
    QGraphicsView::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange || event->type() == QEvent::ParentChange)
        liveChanged();
    if (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowUnblocked) {
        covered_ = event->type() == QEvent::WindowBlocked;
        liveChanged();
    }
}

void FolderMap::showEvent(QShowEvent* event)
{
    QGraphicsView::showEvent(event);
    watchWindow();
    frameRun_ = 0;
    liveChanged();
}

void FolderMap::hideEvent(QHideEvent* event)
{
    QGraphicsView::hideEvent(event);
    liveChanged();
}

void FolderMap::liveChanged()
{
    const bool on = isOnScreen();
    const bool high = energy_ > 0.5;
    if (on && high)
        orb_->resume();
    else
        orb_->pause();
    // The voice bars stand out while the map is busy.
    const QColor bar = VK::accent().resolved(dark(this));
    for (QWidget* voice : bars_) {
        QPalette fill = voice->palette();
        fill.setColor(QPalette::Window, alpha(bar, high ? 1.0 : 0.35));
        voice->setPalette(fill);
    }
    const bool wanted = on && high && !VKMotion::isStill();
    if (pulseRun_ && !wanted)
        pulseRun_ = 0;
    else if (wanted && (!pulseRun_ || std::abs(pulseRunRate_ - pulseRate_) > 0.001))
        startPulses();
    if (on) {
        setDecor(high);
        wake();
    } else {
        setDecor(false);
        frameRun_ = 0;
    }
}

void FolderMap::startPulses()
{
    if (VKMotion::isStill())
        return;
    const int run = pulseRun_ = ++runs_;
    pulseRunRate_ = pulseRate_;
    auto next = std::make_shared<std::function<void()>>();
    *next = [this, run, next] {
        if (run != pulseRun_)
            return;
        sendPulse();
        if (run == pulseRun_)
            Clock::shared().after(qint64(pulseRunRate_ * 1000), this, *next);
    };
    Clock::shared().after(qint64(pulseRunRate_ * 1000), this, *next);
}

void FolderMap::setEnergy(double energy)
{
    energy_ = energy;
    const bool high = energy > 0.5;
    pulseRate_ = high ? 0.06 : 0.18;
    swirlSpeed_ = high ? 1.1 : 0;
    setSweep(high);
    liveChanged();
}

void FolderMap::setDecor(bool running)
{
    if (running == decorRunning_)
        return;
    decorRunning_ = running;
    if (!running) {
        decorRun_ = 0;
        return;
    }
    const qint64 now = Clock::shared().elapsedMs();
    decorFrom_ = now;
    const int run = decorRun_ = ++runs_;
    Clock::shared().after(decorPace_.start(now), this, [this, run] { decorTick(run); });
}

// While the motion's frames run, the decor turns with them and their paint
// shows both; between them it keeps a clock of its own, paced as they are: a
// dear paint puts its next turn further off.
void FolderMap::decorTick(int run)
{
    if (run != decorRun_)
        return;
    const qint64 now = Clock::shared().elapsedMs();
    decorPace_.stepsAt(now);
    if (!frameRun_ && turnDecor(now))
        requestPaint();
    Clock::shared().after(decorPace_.next(Clock::shared().elapsedMs(), lastPaintCostMs_), this, [this, run] { decorTick(run); });
}

bool FolderMap::turnDecor(qint64 now)
{
    decorTime_ += (now - decorFrom_) / 1000.0;
    decorFrom_ = now;
    if (VKMotion::isStill())
        return false;
    const double periods[] = {14, -22, 40};
    for (int k = 0; k < 3; ++k)
        rings_[size_t(k)]->setRotation(std::fmod(decorTime_ / periods[k], 1.0) * 360);
    if (sweepOn_)
        sweep_->setRotation(std::fmod(decorTime_ / 3.2, 1.0) * 360);
    // The voice bars bob, each at its own pace.
    if (!captionBox_->isHidden())
        for (size_t i = 0; i < bars_.size(); ++i) {
            QWidget* bar = bars_[i];
            const double k = 0.35 + 0.65 * std::abs(std::sin(decorTime_ * (2.1 + 0.7 * double(i)) + double(i)));
            const int h = std::max(2, int(std::lround(12 * k)));
            bar->setGeometry(bar->x(), captionBox_->height() / 2 - h / 2, 3, h);
        }
    return true;
}

bool FolderMap::sweepShown() const { return sweepOn_ && !VKMotion::isStill(); }

void FolderMap::setSweep(bool on)
{
    const FolderMapLayout::Frame frame = layoutFrame();
    const double r = std::max(0.29 * 1.25 * std::min(frame.bounds.height(), frame.usableWidth()), 80.0);
    QPainterPath wedge(QPointF(0, 0));
    wedge.arcTo(QRectF(-r, -r, 2 * r, 2 * r), 90, -0.55 * 180 / M_PI);
    wedge.closeSubpath();
    sweep_->setPath(wedge);
    sweep_->setPos(middle());
    sweepOn_ = on;
    const double target = sweepShown() ? 1 : 0;
    const double from = sweep_->opacity();
    if (from == target)
        return;
    if (VKMotion::isStill()) {
        sweep_->setOpacity(target);
        return;
    }
    animate(QStringLiteral("sweep"), 0.6, [this, from, target](double t) { sweep_->setOpacity(from + (target - from) * t); });
}

void FolderMap::setProgress(double progress)
{
    progress_ = progress;
    const double span = std::clamp(progress, 0.0, 1.0);
    const double side = orbSide() / 2 + 4;
    QPainterPath arc;
    const QPointF centre = middle();
    arc.moveTo(centre + QPointF(0, -side));
    arc.arcTo(QRectF(centre.x() - side, centre.y() - side, 2 * side, 2 * side), 90, -360 * span);
    progressRing_->setPath(span > 0 ? arc : QPainterPath());
    progressRing_->setData(0, span);
    const double target = progress > 0 && progress < 1 ? 1 : 0;
    const double from = progressRing_->opacity();
    if (VKMotion::isStill() || from == target) {
        progressRing_->setOpacity(target);
        return;
    }
    animate(QStringLiteral("progress"), 0.25, [this, from, target](double t) { progressRing_->setOpacity(from + (target - from) * t); });
}

double FolderMap::progressShown() const { return progressRing_->opacity() > 0 ? progressRing_->data(0).toDouble() : 0; }

void FolderMap::working(const std::optional<QString>& text) { hud_->working(text); }

void FolderMap::animate(const QString& key, double seconds, std::function<void(double)> apply, double delay)
{
    apply(0);
    tweens_[key] = {Clock::shared().elapsedMs() + qint64(std::lround(delay * 1000)), seconds, std::move(apply)};
    if (tweenRun_)
        return;
    const int run = tweenRun_ = ++runs_;
    Clock::shared().after(16, this, [this, run] { tweenTick(run); });
}

void FolderMap::dropTweens(const QString& prefix)
{
    std::erase_if(tweens_, [&](const auto& entry) { return entry.first.startsWith(prefix); });
}

void FolderMap::tweenTick(int run)
{
    if (run != tweenRun_)
        return;
    const qint64 now = Clock::shared().elapsedMs();
    for (auto it = tweens_.begin(); it != tweens_.end();) {
        // A tween that has not begun holds its first value (it fills backwards).
        const double t = std::clamp((now - it->second.startMs) / 1000.0 / it->second.seconds, 0.0, 1.0);
        auto apply = it->second.apply;
        if (t >= 1)
            it = tweens_.erase(it);
        else
            ++it;
        apply(t);
    }
    if (tweens_.empty()) {
        tweenRun_ = 0;
        return;
    }
    Clock::shared().after(16, this, [this, run] { tweenTick(run); });
}

void FolderMap::requestPaint()
{
    if (paintPosted_)
        return;
    // A dear paint is spaced out further, so that on a busy machine drawing
    // the map never takes more than about a quarter of the window's thread.
    const qint64 gap = std::clamp(4 * lastPaintCostMs_, paintMs, slowestPaintMs);
    const qint64 wait = lastPaintMs_ + gap - Clock::shared().elapsedMs();
    if (wait <= 0) {
        viewport()->update();
        return;
    }
    paintPosted_ = true;
    const int paintsSoFar = paints_;
    Clock::shared().after(std::min(wait, gap), this, [this, paintsSoFar] {
        // A paint since (an expose, a grab) has shown the change already.
        if (paintsSoFar != paints_)
            return;
        paintPosted_ = false;
        viewport()->update();
    });
}

void FolderMap::paintEvent(QPaintEvent* event)
{
    lastPaintMs_ = Clock::shared().elapsedMs();
    // Only a paint of the whole map shows every change; a see-through widget
    // over the map repaints just the part under it, and the asked-for paint must still come.
    if (QRegion(viewport()->rect()).subtracted(event->region()).isEmpty()) {
        ++paints_;
        paintPosted_ = false;
    }
    QElapsedTimer cost;
    cost.start();
    DotItem::beginPaint();
    QGraphicsView::paintEvent(event);
    lastPaintCostMs_ = cost.elapsed();
    // Dots that kept their earlier look get their new one in the next paint.
    if (DotItem::endPaint())
        requestPaint();
}

// ---------------------------------------------------------------- readings

std::optional<qint64> FolderMap::wholeNumber(const QString& shown)
{
    // An Arabic map counts in Arabic-Indic digits.
    const QString text = Digits::western(shown);
    int start = 0;
    if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')))
        start = 1;
    if (text.size() <= start)
        return std::nullopt;
    for (int i = start; i < text.size(); ++i)
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qint64 value = text.mid(text.startsWith(QLatin1Char('+')) ? 1 : 0).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QHash<QUuid, qint64> FolderMap::shownCounts() const
{
    QHash<QUuid, qint64> counts;
    for (const auto& [id, hub] : hubs_)
        if (const auto plain = hub->count->plain())
            if (const auto number = wholeNumber(*plain))
                counts.insert(id, *number);
    return counts;
}

namespace {

// Every text the map draws: its items' texts and the caption.
QStringList drawnTexts(QGraphicsScene* scene, const QLabel* caption)
{
    QStringList texts;
    for (QGraphicsItem* item : scene->items())
        if (auto* text = dynamic_cast<MapText*>(item))
            if (const auto shown = text->text())
                texts << *shown;
    if (!caption->text().isEmpty())
        texts << caption->text();
    return texts;
}

} // namespace

std::vector<FolderMap::ShownFolder> FolderMap::shownFolders() const
{
    const QStringList texts = drawnTexts(scene_, subtitle_);
    std::vector<ShownFolder> folders;
    for (const QUuid& id : hubOrder_) {
        auto found = hubs_.find(id);
        if (found == hubs_.end())
            continue;
        const Hub& hub = *found->second;
        ShownFolder folder;
        folder.id = hub.bucket.id;
        folder.name = hub.label->plain().value_or(QString());
        if (const auto plain = hub.count->plain())
            folder.count = wholeNumber(*plain);
        folder.nameLayers = int(texts.count(folder.name));
        folders.push_back(folder);
    }
    return folders;
}

QHash<QString, int> FolderMap::shownCaptions() const
{
    QSet<QString> titles;
    for (const Zone& zone : zones_)
        if (const auto text = zone.title->text())
            titles.insert(*text);
    QHash<QString, int> captions;
    for (const QString& text : drawnTexts(scene_, subtitle_))
        if (titles.contains(text))
            ++captions[text];
    return captions;
}

bool FolderMap::canGhost() const
{
    // A text that scales with the view would swell and slide while zooming.
    for (QGraphicsItem* item : scene_->items())
        if (dynamic_cast<MapText*>(item) && !(item->flags() & QGraphicsItem::ItemIgnoresTransformations))
            return true;
    return false;
}

std::optional<FolderMap::DotLook> FolderMap::dotLook(const QUuid& fileID) const
{
    if (!nodeItems_.contains(fileID))
        return std::nullopt;
    const DotItem* item = nodeItems_[fileID]->item;
    const MapDot dot = physics_.dots.value(fileID);
    return DotLook {item->pos(), item->isVisible() ? item->opacity() : 0.0, item->side, item->border, dot.hub, dot.dimmed};
}
