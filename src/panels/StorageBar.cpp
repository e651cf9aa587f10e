/*
 * Draws a storage place as one bar, split into parts by their bytes, with the rest of the width
 * left as free space. layOut() works out the geometry from left to right and drawn() mirrors it
 * for right-to-left layouts. Painting, tooltips, clicks and the cursor all start from drawn(), so
 * they agree on where a part lies. The first show may start a reveal, which tick() advances on the
 * shared clock; it limits only what is painted, not what the mouse finds.
 */
#include "panels/StorageBar.h"

#include "core/Clock.h"
#include "core/L.h"
#include "design/VK.h"
#include "design/VKMotion.h"
#include "panels/StorageColor.h"
#include "panels/StorageLegend.h"
#include "storage/StorageText.h"

#include <QGuiApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace {

constexpr double revealSeconds = 0.7;

} // namespace

// For a width of 300 and a total of 1000, segments of 500 and 250 bytes become 150 and 75 wide.
// The second starts at 150 + gap, and free space at 225 + 2 * gap.
StorageBar::Layout StorageBar::layOut(const StoragePlace& place, qreal width, qreal height)
{
    Layout layout;
    qint64 whole = 0;
    if (place.total) {
        whole = *place.total;
    } else {
        // Without a total the known segments together make up the whole; unread ones add nothing.
        for (const StorageSegment& segment : place.segments)
            if (segment.bytes)
                whole += *segment.bytes;
    }
    // Keeps the division below away from zero when nothing has been counted.
    if (whole < 2)
        whole = 1;
    qreal x = 0;
    for (size_t i = 0; i < place.segments.size(); ++i) {
        const std::optional<qint64>& bytes = place.segments[i].bytes;
        // A skipped segment takes no gap either. Parts can therefore be fewer than segments, which
        // is why each part stores its segment's index.
        if (!bytes || *bytes <= 0)
            continue;
        const qreal share = width * qreal(*bytes) / qreal(whole);
        // A tiny share is widened to gap so that it can still be seen, then cut to the width that
        // remains.
        const qreal room = std::min(std::max<qreal>(width - x, 0), std::max(share, gap));
        if (room > 0)
            layout.parts.push_back({QRectF(x, 0, room, height), int(i)});
        // Advances by the uncut width, so once the bar is full the later parts get no room and are
        // dropped.
        x += std::max(share, gap) + gap;
    }
    // Free space is the width left over, not a share of its own, as gaps and widened parts have
    // already used some of it.
    if (place.free() && x < width)
        layout.free = QRectF(x, 0, width - x, height);
    return layout;
}

QString StorageBar::freeTip(qint64 free)
{
    return L::t(QStringLiteral("Free: %1 (%2)"), QStringLiteral("المساحة الحرة: %1 (%2)"))
        .arg(StorageText::gb(free), StorageText::exact(free));
}

// Names every segment, including the unread and empty ones that the bar leaves out.
QString StorageBar::accessibleText(const StoragePlace& place)
{
    QStringList pieces;
    for (const StorageSegment& segment : place.segments)
        pieces << segment.name + QLatin1Char(' ') + (segment.bytes ? StorageText::gb(*segment.bytes) : QStringLiteral("not read"));
    return pieces.join(QStringLiteral(", "));
}

StorageBar::StorageBar(StoragePlace place, QWidget* parent)
    : QWidget(parent), place_(std::move(place))
{
    setFixedHeight(16);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without tracking, moves arrive only while a button is held, and the cursor could not follow
    // the parts.
    setMouseTracking(true);
    setAccessibleName(place_.name);
    setAccessibleDescription(accessibleText(place_));
    VK::follow(this, [this] { update(); });
}

StorageBar::Layout StorageBar::drawn() const
{
    Layout layout = layOut(place_, width(), height());
    if (layoutDirection() == Qt::RightToLeft) {
        // In a bar 200 wide, a part from 0 to 50 moves to 150 to 200.
        const auto mirror = [w = qreal(width())](const QRectF& r) { return QRectF(w - r.right(), r.top(), r.width(), r.height()); };
        for (Part& part : layout.parts)
            part.rect = mirror(part.rect);
        if (layout.free)
            layout.free = mirror(*layout.free);
    }
    return layout;
}

// The result points into the given layout, so the caller must keep that layout alive while using
// it.
const StorageBar::Part* StorageBar::partAt(QPointF point, const Layout& layout) const
{
    const auto found = std::find_if(layout.parts.begin(), layout.parts.end(), [&](const Part& part) { return part.rect.contains(point); });
    return found == layout.parts.end() ? nullptr : &*found;
}

std::optional<QString> StorageBar::tipAt(QPointF point) const
{
    const Layout layout = drawn();
    if (const Part* part = partAt(point, layout))
        return StorageLegend::tip(place_.segments[size_t(part->segment)], place_);
    // layout.free is set only when the place knows its free space, so the dereference below holds
    // a value.
    if (layout.free && layout.free->contains(point))
        return freeTip(*place_.free());
    return std::nullopt;
}

std::optional<QString> StorageBar::pathAt(QPointF point) const
{
    const Layout layout = drawn();
    if (const Part* part = partAt(point, layout))
        return place_.segments[size_t(part->segment)].path;
    return std::nullopt;
}

bool StorageBar::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const std::optional<QString> tip = tipAt(help->pos()))
            QToolTip::showText(help->globalPos(), *tip, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void StorageBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    VK::Drawing drawing(this);
    // Filled first across the full width, so it shows in the gaps, the free stretch and whatever
    // is not yet revealed.
    StorageColor::fill(painter, QRectF(rect()), std::nullopt, false, 5);
    const Layout layout = drawn();
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    const qreal w = width();
    const qreal edge = w * reveal_; // measured from the reading edge
    for (const Part& part : layout.parts) {
        // Distance from the reading edge. With a width of 200 and reveal_ at 0.5 the edge is 100,
        // so a part starting at 80 and 60 wide shows its first 20.
        const qreal start = mirrored ? w - part.rect.right() : part.rect.left();
        if (start >= edge)
            continue;
        const qreal shown = std::min(part.rect.width(), edge - start);
        QRectF rect = part.rect;
        rect.setWidth(shown);
        // Shortening kept the left side in place; mirrored parts must grow from their right side.
        if (mirrored)
            rect.moveRight(part.rect.right());
        const StorageSegment& segment = place_.segments[size_t(part.segment)];
        // The radius never exceeds half the shown width, so a 6 wide sliver gets 3.
        StorageColor::fill(painter, rect, segment.slot, segment.hatch, std::min(shown / 2, qreal(5)));
    }
}

void StorageBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (revealDecided_)
        return;
    // Set before the checks below, so a reveal skipped on the first show is not played on a later
    // one.
    revealDecided_ = true;
    if (VKMotion::isStill() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    reveal_ = 0;
    tick(Clock::shared().elapsedMs());
}

// Progress comes from the time since `started`, not from counted frames, so late ticks don't
// stretch the run. It slows towards the end: after 350 of the 700 ms, p is 0.5 and reveal_ is
// already 0.875.
void StorageBar::tick(qint64 started)
{
    const double p = std::min(double(Clock::shared().elapsedMs() - started) / (revealSeconds * 1000), 1.0);
    reveal_ = 1 - std::pow(1 - p, 3);
    update();
    if (p < 1)
        Clock::shared().after(16, this, [this, started] { tick(started); });
}

void StorageBar::mousePressEvent(QMouseEvent* event)
{
    // Accepted even where nothing can be revealed, so the press doesn't go on to the parent
    // widget.
    event->accept();
    if (!onReveal)
        return;
    if (const std::optional<QString> path = pathAt(event->position()))
        onReveal(*path);
}

void StorageBar::mouseMoveEvent(QMouseEvent* event)
{
    // The same two conditions as in mousePressEvent(), so the hand appears just where a press has
    // an effect.
    const bool clickable = onReveal && pathAt(event->position()).has_value();
    if (clickable)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(event);
}
