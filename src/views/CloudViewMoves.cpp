// The box view's part in the moves of a sort, a duplicates move and an undo:
// where flights start and land, and what the ball and the boxes do meanwhile.
#include "views/BucketBox.h"
#include "views/CloudView.h"
#include "views/FileIcon.h"

#include "design/VK.h"
#include "design/VKMotion.h"
#include "reading/Thumbnails.h"

#include <QSet>

// Each flight's ends are read from the last layout: the ball's from cellFrames_, the boxes' from
// the slots reached through boxes_. Leaving the ball takes two steps: takeFromBall() makes the
// cells invisible but keeps their places, then settle() drops them and lays out the rest. Coming
// back mirrors this: makeRoom() adds invisible cells and lays out, and reveal() shows each one.
// Ids without a cell or box are skipped or get a fallback.
std::optional<std::pair<QImage, QRectF>> CloudView::start(const QUuid& fileID) const
{
    const auto cell = cells_.constFind(fileID);
    const auto frame = cellFrames_.constFind(fileID);
    if (cell == cells_.cend() || frame == cellFrames_.cend() || !cell->attached)
        return std::nullopt;
    if (!cell->picture.isNull())
        return std::pair {cell->picture, *frame};
    // No picture yet: the file type's icon on a card stands in.
    const auto item = items_.constFind(fileID);
    const QString path = item == items_.cend() ? QStringLiteral("/") : item->url.toString();
    const DariVado::Kind kind = item == items_.cend() ? DariVado::Kind::other : item->kind;
    const QImage icon = FileIcon::forPath(path, 128);
    if (icon.isNull())
        return std::nullopt;
    const auto card = Thumbnails::card(icon, kind, QSizeF(40, 40), 2);
    if (!card)
        return std::nullopt;
    return std::pair {*card, *frame};
}

std::optional<std::pair<QPointF, double>> CloudView::landing(const QUuid& fileID, const Bucket& bucket) const
{
    const BucketBox* box = boxes_.value(bucket.id);
    if (!box)
        return std::nullopt;
    // mapTo() is given whole pixels, so the fraction lost in rounding is added back: with the box
    // at x 100, a slot centre at 10.6 maps as 11 to 111, and adding -0.4 gives 110.6.
    if (const auto slot = box->slotRect(fileID))
        return std::pair {QPointF(box->mapTo(this, slot->center().toPoint())) + QPointF(slot->center() - slot->center().toPoint()),
            slot->width()};
    // Not a member, or its slot does not fit: the flight lands in the header.
    const QRect frame = box->geometry();
    return std::pair {QPointF(frame.x() + frame.width() / 2.0, frame.y() + 18.0), 6.0};
}

double CloudView::cellSize(const QUuid& fileID) const
{
    const auto frame = cellFrames_.constFind(fileID);
    return frame == cellFrames_.cend() ? 20.0 : frame->width();
}

void CloudView::takeFromBall(const QList<QUuid>& fileIDs)
{
    // Hidden in place: the cells still answer clicks until the ball settles.
    for (const QUuid& id : fileIDs) {
        auto cell = cells_.find(id);
        if (cell == cells_.end())
            continue;
        // Target and shown opacity change together, so the cell vanishes at once instead of
        // fading.
        cell->opacity = 0;
        cell->shownOpacity = 0;
    }
    QWidget::update();
}

void CloudView::settle(const QSet<QUuid>& away)
{
    for (const QUuid& id : away)
        cells_.remove(id);
    std::erase_if(inBall_, [&](const QUuid& id) { return away.contains(id); });
    layoutAll(true);
}

void CloudView::makeRoom(const QList<QUuid>& fileIDs)
{
    for (const QUuid& id : fileIDs) {
        // A cell that already exists keeps its look, so one hidden by takeFromBall() stays hidden
        // until reveal().
        if (cells_.contains(id))
            continue;
        makeCell(id);
        Cell& made = cells_[id];
        made.opacity = 0;
        made.shownOpacity = 0;
    }
    QSet<QUuid> seen(inBall_.begin(), inBall_.end());
    for (const QUuid& id : fileIDs)
        if (!seen.contains(id)) {
            // Noting the id here keeps a repeated one from entering twice: a ball of A given B, B,
            // A becomes A, B.
            seen.insert(id);
            inBall_.push_back(id);
        }
    sortBall();
    layoutAll(true);
}

void CloudView::pulse(const QUuid& fileID, const std::optional<QColor>& color)
{
    // The check also matters for the line below, where operator[] would insert an empty cell for
    // an unknown id.
    if (!cells_.contains(fileID) || VKMotion::isStill())
        return;
    cells_[fileID].flash = color.value_or(VK::accent().resolved(VK::isDark(this)));
    tweens_.run(QStringLiteral("pulse:") + fileID.toString(), 0.8, [this, fileID](double t) {
        // Looked up afresh at each step, because settle() may remove the cell while the pulse
        // runs.
        auto cell = cells_.find(fileID);
        if (cell == cells_.end())
            return;
        // The flash fades as t grows: at t = 0.25, 0.75 of it is left.
        cell->flashLeft = 1 - t;
        if (t >= 1)
            cell->flash.reset();
        QWidget::update();
    });
}

void CloudView::reveal(const QUuid& fileID)
{
    auto cell = cells_.find(fileID);
    if (cell == cells_.end())
        return;
    // An unticked file comes back dimmed, not at full strength.
    cell->opacity = plan_.unticked.contains(fileID) ? 0.3 : 1.0;
    cell->shownOpacity = cell->opacity;
    QWidget::update();
}

void CloudView::fill(const QUuid& fileID, const Bucket& bucket, const QImage& picture)
{
    if (BucketBox* box = boxes_.value(bucket.id))
        box->fill(fileID, picture);
}

void CloudView::empty(const QUuid& fileID, const Bucket& bucket)
{
    if (BucketBox* box = boxes_.value(bucket.id))
        box->empty(fileID);
}
