/*
 * Lays files out as centred rows of tiles in a scroll area, with tile widgets only for the rows
 * near the screen. The items, their order, the hidden ids and the plan are kept by id, so a tile
 * can be dropped and made again from them later. A change rewrites that data first; then place or
 * relayout sizes the canvas and positions the tiles, and makeVisible drops and makes tiles for the
 * scroll position. Scrolling runs makeVisible alone. The plan reaches a tile through dress, which
 * runs when the tile is made and again when the plan is replaced. bucketOf_ points into plan_, so
 * the two must change together.
 */
#include "views/TileGrid.h"

#include "design/VKMotion.h"
#include "views/TileView.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <cmath>

namespace {

constexpr double tileWidth = TileView::size.width();
constexpr double tileHeight = TileView::size.height();

// Blends position and size separately: t = 0 gives a, t = 1 gives b.
QRectF tileLerp(const QRectF& a, const QRectF& b, double t)
{
    return QRectF(a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t, a.width() + (b.width() - a.width()) * t,
        a.height() + (b.height() - a.height()) * t);
}

} // namespace

TileGrid::TileGrid(QWidget* parent)
    : QScrollArea(parent)
    , canvas_(new QWidget)
    , tweens_(this)
{
    setObjectName(QStringLiteral("tileGrid"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The grid sizes the canvas itself from the row count; a resizable widget would be stretched
    // by the scroll area instead.
    setWidgetResizable(false);
    canvas_->setObjectName(QStringLiteral("tileCanvas"));
    viewport()->setAutoFillBackground(false);
    setWidget(canvas_);
    // After setWidget, which makes the canvas fill itself with the stock window
    // colour: the tiles lie on the card behind them, in either look.
    canvas_->setAutoFillBackground(false);
    // Queued: the application's palette takes the new look first.
    connect(&VK::Hub::shared(), &VK::Hub::applicationChanged, this, &TileGrid::redrawPages, Qt::QueuedConnection);
    // One scroll step moves about a row of tiles.
    verticalScrollBar()->setSingleStep(60);
}

TileGrid::~TileGrid() = default;

double TileGrid::layoutWidth() const { return viewport()->width(); }

// n tiles need n widths and n - 1 gaps between the two paddings, so one gap is added to both sides
// of the division. With tiles 150 wide at this scale and a width of 500: (500 - 40 + 14) / (150 +
// 14) = 2.89, so 2 columns. A width too narrow for two still gives 1, so callers can divide by the
// result.
int TileGrid::columns(double width) const
{
    const double fit = std::trunc((width - 2 * padding + gap) / (tileWidth * scale_ + gap));
    return fit < 2 ? 1 : int(fit);
}

// Works from the index alone, so a place can be computed for a file that has no tile. With tiles
// 150 wide in a width of 500 there are 2 columns, the content is 314 wide and starts at (500 -
// 314) / 2 = 93. Index 5 then falls in row 2, column 1. The left edge never goes below the
// padding, even when one tile is wider than the room.
QRectF TileGrid::frame(int index, double width) const
{
    const int c = columns(width);
    const double content = c * tileWidth * scale_ + (c - 1) * gap;
    const double left = std::max(padding, (width - content) * 0.5);
    const int column = index % c, row = index / c;
    QRectF rect(left + (tileWidth * scale_ + gap) * column, padding + (tileHeight * scale_ + gap) * row, tileWidth * scale_,
        tileHeight * scale_);
    // Rows read from the right when the interface does.
    if (layoutDirection() == Qt::RightToLeft)
        rect.moveLeft(width - rect.right());
    return rect;
}

// Replaces the whole list. Tiles and hidden marks survive for ids that are still given. The order
// covers the given files including hidden ones, so a caller that wants those out of the layout
// calls hide afterwards.
void TileGrid::set(const std::vector<DariVado>& items, Make make)
{
    make_ = std::move(make);
    QHash<QUuid, DariVado> given;
    given.reserve(qsizetype(items.size()));
    for (const DariVado& item : items)
        given.insert(item.id, item);
    for (auto it = tiles_.begin(); it != tiles_.end();) {
        if (!given.contains(it.key())) {
            // deleteLater waits for the event loop, so the tile is hidden now to vanish at once.
            it.value()->hide();
            it.value()->deleteLater();
            it = tiles_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = hidden_.begin(); it != hidden_.end();)
        it = given.contains(*it) ? std::next(it) : hidden_.erase(it);
    // Must be filled before makeVisible below, because making a tile looks its item up here, and
    // dress does so again.
    items_ = std::move(given);
    order_.clear();
    order_.reserve(items.size());
    position_.clear();
    for (const DariVado& item : items) {
        // position_ is the inverse of order_: the id stored at index i maps to i. Whatever changes
        // one has to rebuild the other.
        position_.insert(item.id, int(order_.size()));
        order_.push_back(item.id);
    }
    // Kept tiles are moved here because makeVisible frames only the tiles it makes. The canvas
    // also gets its new height first, which sets how far the grid can scroll.
    place();
    makeVisible(true);
}

void TileGrid::relayout(bool animated)
{
    const double W = layoutWidth();
    laidWidth_ = W;
    const int c = columns(W);
    const int n = int(order_.size());
    // Rounds up so that a part-filled row counts: 7 files in 3 columns give (7 + 2) / 3 = 3 rows.
    const int rows = n == 0 ? 0 : (n + c - 1) / c;
    const double H = rows * (tileHeight * scale_ + gap) + 2 * padding;
    // The canvas is at least as tall as the viewport, so a short or empty grid still fills it.
    canvas_->resize(int(std::ceil(W)), int(std::ceil(std::max(H, double(viewport()->height())))));
    if (!animated || VKMotion::isStill()) {
        // A glide still running would go on moving tiles towards the places of its own, older
        // width.
        tweens_.stop(QStringLiteral("relayout"));
        place();
        makeVisible(false);
        return;
    }
    // The tiles on screen glide from where they are to their new places.
    QHash<QUuid, QRectF> from;
    for (auto it = tiles_.cbegin(); it != tiles_.cend(); ++it)
        from.insert(it.key(), it.value()->frame());
    // Runs after the old frames are recorded. Tiles it makes are missing from that record, so they
    // stand at their target from the start instead of gliding.
    makeVisible(false);
    tweens_.run(QStringLiteral("relayout"), 0.45, [this, from, W](double t) {
        const double eased = Tweens::bezier(t, 0.2, 0.8, 0.2, 1.0);
        for (auto it = tiles_.cbegin(); it != tiles_.cend(); ++it) {
            // Looked up on each step, as the order may change or a file may be hidden while the
            // glide runs.
            const int index = position_.value(it.key(), -1);
            if (index < 0)
                continue;
            const QRectF target = frame(index, W);
            const auto start = from.constFind(it.key());
            it.value()->setFrame(start == from.cend() ? target : tileLerp(*start, target, eased));
        }
    });
}

// Puts existing tiles straight at their places and makes none. Tiles of files no longer in the
// order are left where they are until makeVisible drops them.
void TileGrid::place()
{
    const double W = layoutWidth();
    laidWidth_ = W;
    const int c = columns(W);
    const int n = int(order_.size());
    const int rows = n == 0 ? 0 : (n + c - 1) / c;
    const double H = rows * (tileHeight * scale_ + gap) + 2 * padding;
    canvas_->resize(int(std::ceil(W)), int(std::ceil(std::max(H, double(viewport()->height())))));
    for (auto it = tiles_.cbegin(); it != tiles_.cend(); ++it) {
        const int index = position_.value(it.key(), -1);
        if (index >= 0)
            it.value()->setFrame(frame(index, W));
    }
}

// Brings the tiles in line with the scroll position: drops those out of reach, then makes the
// missing ones. With `fresh` the new tiles fade in, which only set asks for; scrolling and
// relayouts show them at once.
void TileGrid::makeVisible(bool fresh)
{
    const double W = layoutWidth();
    const int c = columns(W);
    const double rowHeight = tileHeight * scale_ + gap;
    const double top = verticalScrollBar()->value();
    const double screen = std::max(1, viewport()->height());
    // Tiles live for the screen and one screen either side, so a scroll step
    // finds most of them made already.
    const int firstRow = std::max(0, int(std::floor((top - screen - padding) / rowHeight)));
    // With rows 200 high, a screen of 600 and a scroll value of 1000, the rows run from floor(380
    // / 200) = 1 to floor(2180 / 200) = 10. In 3 columns that is index 3 up to, but not including,
    // 33. Both ends are capped at the file count, so an empty order makes nothing.
    const int lastRow = std::max(0, int(std::floor((top + 2 * screen - padding) / rowHeight)));
    const int first = std::min(int(order_.size()), firstRow * c);
    const int last = std::min(int(order_.size()), (lastRow + 1) * c);

    for (auto it = tiles_.begin(); it != tiles_.end();) {
        // A file taken out by hide has no position and gets -1, which is below any `first`, so its
        // tile goes too.
        const int index = position_.value(it.key(), -1);
        if (index < first || index >= last) {
            it.value()->hide();
            it.value()->deleteLater();
            it = tiles_.erase(it);
        } else {
            ++it;
        }
    }
    std::vector<TileView*> made;
    for (int i = first; i < last; ++i) {
        const QUuid& id = order_[size_t(i)];
        if (tiles_.contains(id))
            continue;
        const auto item = items_.constFind(id);
        if (item == items_.cend() || !make_)
            continue;
        TileView* tile = make_(*item);
        if (!tile)
            continue;
        tile->setParent(canvas_);
        tile->setFrame(frame(i, W));
        tiles_.insert(id, tile);
        // A child added to a parent already on screen stays invisible until it is shown, so this
        // call is needed for ordinary tiles as well.
        tile->setVisible(!hidden_.contains(id));
        made.push_back(tile);
    }
    if (fresh)
        appear(made);
}

void TileGrid::appear(const std::vector<TileView*>& fresh)
{
    if (VKMotion::isStill())
        return;
    for (size_t k = 0; k < fresh.size(); ++k) {
        TileView* tile = fresh[k];
        // The animation keeps the id, not the pointer, because the tile may scroll out of reach
        // and be deleted before its delay ends.
        const QUuid id = tile->itemID();
        // The same opacity TileView uses for a file left out; the two values have to match or the
        // tile would jump at its next fade.
        const double target = tile->isIncluded() ? 1.0 : 0.42;
        tile->setAlpha(0);
        // Tiles start 0.018 s apart: the tenth after the first waits 0.18 s. From the fiftieth on
        // they share the 0.9 s limit, so a large window does not fill in slowly.
        const double delay = std::min(0.9, double(k) * 0.018);
        // The tile rises 8 points into place while it fades in.
        tweens_.run(QStringLiteral("appear:") + id.toString(), 0.32, [this, id, target](double t) {
            TileView* shown = tiles_.value(id);
            if (!shown)
                return;
            const double eased = 1 - std::pow(1 - t, 3);
            shown->setAlpha(target * eased);
            const int index = position_.value(id, -1);
            if (index < 0)
                return;
            // Computed afresh on each step, so a tile keeps to its place if the layout changes
            // while it appears. Halfway, eased is 0.875: the tile is at 99.75 % of its size and 1
            // point low at scale 1.
            QRectF at = frame(index, layoutWidth());
            const double grow = 0.98 + 0.02 * eased;
            const QPointF centre = at.center() + QPointF(0, 8 * scale_ * (1 - eased));
            at.setSize(at.size() * grow);
            at.moveCenter(centre);
            shown->setFrame(at);
        }, delay);
    }
}

// Changes the order and marks the ids, but moves nothing; the caller runs relayout afterwards to
// close the gaps. Ids the grid does not hold are never marked.
void TileGrid::hide(const QSet<QUuid>& ids)
{
    std::erase_if(order_, [&](const QUuid& id) { return ids.contains(id); });
    position_.clear();
    for (int i = 0; i < int(order_.size()); ++i)
        position_.insert(order_[size_t(i)], i);
    for (const QUuid& id : ids) {
        if (!items_.contains(id))
            continue;
        hidden_.insert(id);
        if (TileView* tile = tiles_.value(id))
            tile->setVisible(false);
    }
}

// Replaces the order, skipping unknown and repeated ids so that each position stays unique. Like
// hide, it leaves the moving to a later relayout, which also makes tiles for returning files that
// have none.
void TileGrid::show(const QList<QUuid>& shown, const QList<QUuid>& order)
{
    order_.clear();
    position_.clear();
    for (const QUuid& id : order) {
        if (!items_.contains(id) || position_.contains(id))
            continue;
        position_.insert(id, int(order_.size()));
        order_.push_back(id);
    }
    for (const QUuid& id : shown) {
        if (!items_.contains(id))
            continue;
        hidden_.remove(id);
        if (TileView* tile = tiles_.value(id))
            tile->setVisible(true);
    }
}

void TileGrid::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // A new width can change the column count and the centring. With the same width only the
    // number of rows in reach can differ. laidWidth_ starts at -1, so the first resize always lays
    // out.
    if (std::abs(layoutWidth() - laidWidth_) > 0.5)
        relayout(false);
    else
        makeVisible(false);
}

void TileGrid::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    makeVisible(false);
}

// ---- The centre view ------------------------------------------------------------------

void TileGrid::dress(TileView* tile)
{
    const auto item = items_.constFind(tile->itemID());
    if (item == items_.cend())
        return;
    // The tile names the folder only while it is ticked, and the new name only when it differs.
    const Bucket* bucket = bucketOf_.value(item->id);
    const std::optional<Bucket> folder = bucket && bucket->isEnabled ? std::optional<Bucket>(*bucket) : std::nullopt;
    const QString final = plan_.finalName(*item);
    tile->update(*item, folder, final != item->name() ? std::optional<QString>(final) : std::nullopt);
    // A file is left out when it is unticked itself or its folder is switched off; a file without
    // a folder counts as included unless unticked.
    const bool included = !plan_.unticked.contains(item->id) && !(bucket && !bucket->isEnabled);
    if (tile->isIncluded() != included)
        tile->setIncluded(included, true);
    // Comes after setIncluded, since spotlight reads the include state to choose the opacity. A
    // spotlit id that matches no folder dims the tile.
    if (spotlit_) {
        const Bucket* lit = nullptr;
        for (const Bucket& b : plan_.buckets)
            if (b.id == *spotlit_)
                lit = &b;
        tile->spotlight(lit && bucket && bucket->id == lit->id);
    }
}

// A text file's page is drawn in the look's colours: a new look asks for it again.
void TileGrid::redrawPages()
{
    if (!thumbnails_)
        return;
    for (auto it = tiles_.cbegin(); it != tiles_.cend(); ++it)
        if (const auto item = items_.constFind(it.key()); item != items_.cend() && Thumbnails::drawsPage(item->url, item->kind))
            (*it)->loadThumbnail(*thumbnails_, item->url);
}

TileView* TileGrid::makeTile(const DariVado& item)
{
    auto* tile = new TileView(item, canvas_);
    tile->onToggle = [this](const QUuid& id) {
        if (onToggleItem)
            onToggleItem(id);
    };
    tile->onCheck = [this](const QUuid& id) {
        if (onCheckItems)
            onCheckItems({id});
    };
    const Bucket* bucket = bucketOf_.value(item.id);
    const bool included = !plan_.unticked.contains(item.id) && !(bucket && !bucket->isEnabled);
    // Set without animation before dress, which then finds the state already right and starts no
    // fade on a new tile.
    tile->setIncluded(included, false);
    dress(tile);
    if (thumbnails_)
        tile->loadThumbnail(*thumbnails_, item.url);
    return tile;
}

void TileGrid::show(const CentreState& state)
{
    plan_ = state.plan ? *state.plan : VizeVuzi();
    // The map holds pointers into plan_'s own buckets, so it is rebuilt as soon as plan_ is
    // replaced. If a file is listed in two folders, the first one wins.
    bucketOf_.clear();
    for (const Bucket& bucket : plan_.buckets)
        for (const QUuid& id : bucket.itemIDs)
            if (!bucketOf_.contains(id))
                bucketOf_.insert(id, &bucket);
    const std::vector<DariVado> none;
    const std::vector<DariVado>& items = state.items ? *state.items : none;
    set(items, [this](const DariVado& item) { return makeTile(item); });
    // Tiles kept for files still here take the new plan.
    for (TileView* tile : std::as_const(tiles_))
        dress(tile);
    // set has just put the files that are away back into the order, so they are taken out again
    // here.
    if (!state.away.isEmpty()) {
        hide(state.away);
        relayout(false);
    }
}

// Updates the grid in place where it can: new items and plan go to the existing tiles, and the
// layout moves only if files left or returned.
void TileGrid::refresh(const CentreState& state)
{
    plan_ = state.plan ? *state.plan : VizeVuzi();
    bucketOf_.clear();
    for (const Bucket& bucket : plan_.buckets)
        for (const QUuid& id : bucket.itemIDs)
            if (!bucketOf_.contains(id))
                bucketOf_.insert(id, &bucket);
    std::vector<QUuid> all;
    if (state.items) {
        for (const DariVado& item : *state.items) {
            items_.insert(item.id, item);
            all.push_back(item.id);
        }
    }
    // Items are inserted before this test, so a vanished file leaves items_ the larger: 10 held
    // against 9 given. A file that was only added passes, and the order comparison below picks it
    // up.
    if (all.size() != size_t(items_.size())) {
        // Files came or went: a full show keeps the tiles of the files that stay.
        show(state);
        return;
    }
    for (TileView* tile : std::as_const(tiles_))
        dress(tile);
    // Files a sort moved away leave the grid; files an undo brought back return.
    QList<QUuid> order, back;
    for (const QUuid& id : all) {
        if (state.away.contains(id))
            continue;
        order.append(id);
        if (hidden_.contains(id))
            back.append(id);
    }
    // The count alone would miss one file leaving while another returns, so `back` is tested as
    // well.
    if (order.size() != qsizetype(order_.size()) || !back.isEmpty()) {
        QSet<QUuid> leaving;
        for (const QUuid& id : all)
            if (state.away.contains(id) && !hidden_.contains(id))
                leaving.insert(id);
        // Both calls must precede the relayout, which reads the order and the hidden marks they
        // write.
        hide(leaving);
        show(back, order);
        relayout(true);
    }
}

void TileGrid::pulse(const QUuid& fileID)
{
    if (TileView* tile = tiles_.value(fileID))
        tile->pop();
}

void TileGrid::spotlight(const std::optional<QUuid>& bucketID)
{
    // Remembered so that dress can light or dim tiles made later, as they scroll into reach.
    spotlit_ = bucketID;
    const Bucket* lit = nullptr;
    if (bucketID)
        for (const Bucket& b : plan_.buckets)
            if (b.id == *bucketID)
                lit = &b;
    for (TileView* tile : std::as_const(tiles_)) {
        if (!bucketID) {
            tile->spotlight(std::nullopt);
            continue;
        }
        const Bucket* bucket = bucketOf_.value(tile->itemID());
        tile->spotlight(lit && bucket && bucket->id == lit->id);
    }
}

void TileGrid::setScale(double scale)
{
    if (scale == scale_)
        return;
    scale_ = scale;
    relayout(true);
}

std::optional<CentreView::FlightStart> TileGrid::flightStart(const QUuid& fileID)
{
    TileView* tile = tiles_.value(fileID);
    if (!tile || !tile->isVisible())
        return std::nullopt;
    QImage picture = tile->pictureImage();
    if (picture.isNull())
        picture = tile->snapshot();
    const QRectF inCanvas = tile->frame();
    // mapTo takes the scrolling into account, so the rectangle is in the grid's coordinates. A
    // picture that has not loaded is replaced by a drawing of the whole tile.
    const QPointF topLeft = canvas_->mapTo(this, inCanvas.topLeft().toPoint());
    return FlightStart {picture, QRectF(topLeft, inCanvas.size())};
}
