/*
 * Keeps one slot record per member file and paints them as a grid under a header with tick, name
 * and count. update() sets the members and asks for pictures of files that have already landed;
 * fill() and empty() then change single slots. Painting and the rectangles given to callers both
 * come from slotRect, so they agree on which slots are shown. Clicks and hovering only call the
 * owner's functions, and the tick changes when the owner calls update() again.
 */
#include "views/BucketBox.h"

#include "core/L.h"
#include "design/TickView.h"
#include "design/VKMotion.h"
#include "design/VKType.h"
#include "reading/Thumbnails.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <cmath>

namespace {

// Scales the alpha the colour already has: 0.5 times 0.9 gives 0.45.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}

QImage square(const QImage& picture, Thumbnails::Look look)
{
    return look == Thumbnails::Look::card ? picture : Thumbnails::crop(picture, 1, look == Thumbnails::Look::pageTop);
}

} // namespace

BucketBox::BucketBox(const Bucket& bucket, QWidget* parent)
    : QWidget(parent)
    , bucketID_(bucket.id)
    , color_(VK::accent())
    , tweens_(this)
{
    setObjectName(QStringLiteral("bucketBox"));
    setAttribute(Qt::WA_Hover);
    // Names QWidget's own update, since the overload of this class needs a bucket and cannot serve
    // this signal.
    connect(&VK::Hub::shared(), &VK::Hub::changed, this, qOverload<>(&QWidget::update));
}

// Slots are carried over by file id, so pictures survive a new order of members; those of files no
// longer listed are dropped.
void BucketBox::update(const Bucket& bucket, const std::vector<QUuid>& members, const QHash<QUuid, DariVado>& items,
    const QSet<QUuid>& filled)
{
    color_ = VKColor(VK::bucketColor(bucket));
    name_ = bucket.displayName();
    setToolTip(name_);
    setAccessibleName(name_);
    enabled_ = bucket.isEnabled;
    QHash<QUuid, Slot> old = std::move(slots_);
    slots_.clear();
    members_ = members;
    for (const QUuid& id : members_) {
        // A new id gets a default slot. Ids must be distinct: a repeated one would get a fresh
        // slot the second time and overwrite the first.
        Slot made = old.take(id);
        const bool empty = made.picture.isNull();
        const auto item = items.constFind(id);
        made.landed = filled.contains(id);
        // Without an item the slot keeps the kind it had.
        if (item != items.cend())
            made.kind = item->kind;
        slots_.insert(id, made);
        // A load starts only for a landed file that has no picture and a known item, so
        // setThumbnails must come before the update that should load.
        if (!filled.contains(id) || !empty || item == items.cend() || !thumbnails_)
            continue;
        // The picture may arrive after the box is deleted; the guarded pointer is then null.
        const QPointer<BucketBox> self(this);
        thumbnails_->load(item->url, item->kind, QSizeF(60, 60), [self, id](const QImage& picture, Thumbnails::Look look) {
            // The slot may have gone with a newer update; then the picture is dropped.
            if (!self || !self->slots_.contains(id))
                return;
            Slot& target = self->slots_[id];
            target.picture = square(picture, look);
            target.borderAlpha = 0.8;
            self->QWidget::update();
        });
    }
    QWidget::update();
}

// The last slot in a row needs no gap after it, hence the added gap. Width 200 gives (200 - 20 +
// 3) / 25 = 7.32, so 7 slots; a very narrow box still counts 1.
int BucketBox::slotsPerRow(double width) { return std::max(1, int(std::trunc((width - 20 + gap) / (slot + gap)))); }

double BucketBox::neededHeight(double width, int members)
{
    const int p = slotsPerRow(width);
    // Rounds up: 10 members at 7 per row take 2 rows, so 2 * 25 + 34 + 8 = 92. With no members the
    // height is still that of one row, 67.
    const int rows = std::max(1, (members + p - 1) / p);
    return rows * (slot + gap) + 34 + 8;
}

std::optional<QRectF> BucketBox::slotRect(int index) const
{
    if (index < 0)
        return std::nullopt;
    // The same sum as slotsPerRow with its constants worked out (20 - 3 = 17, 22 + 3 = 25); the
    // two must change together or neededHeight no longer fits the grid.
    const int p = std::max(1, int(std::trunc((width() - 17) / 25.0)));
    const int row = index / p, column = index % p;
    const double y = 25.0 * row + 34;
    // At width 200, index 7 opens row 1 at y = 59 and shows only when the height is at least 89.
    if (y + slot > height() - 8)
        return std::nullopt;
    return mirrored(QRectF(10 + 25.0 * column, y, slot, slot));
}

std::optional<QRectF> BucketBox::slotRect(const QUuid& fileID) const
{
    const auto found = std::find(members_.begin(), members_.end(), fileID);
    if (found == members_.end())
        return std::nullopt;
    return slotRect(int(found - members_.begin()));
}

QRectF BucketBox::mirrored(QRectF rect) const
{
    // In a box 200 wide, a slot from 10 to 32 moves to 168, keeping its margin of 10 on the other
    // side.
    if (layoutDirection() == Qt::RightToLeft)
        rect.moveLeft(width() - rect.right());
    return rect;
}

QString BucketBox::countText() const { return L::n(qint64(members_.size())); }

bool BucketBox::slotFilled(const QUuid& fileID) const
{
    const auto found = slots_.constFind(fileID);
    return found != slots_.cend() && !found->picture.isNull();
}

void BucketBox::fill(const QUuid& fileID, const QImage& picture)
{
    if (!slots_.contains(fileID))
        return;
    Slot& target = slots_[fileID];
    target.picture = Thumbnails::crop(picture, 1, false);
    target.landed = true;
    target.borderAlpha = 0.8;
    QWidget::update();
    // When motion is off, the picture and border are already final and no tween starts.
    if (VKMotion::isStill())
        return;
    tweens_.run(QStringLiteral("pop:") + fileID.toString(), 0.3, [this, fileID](double t) {
        // An update during the pop may have removed the slot, and operator[] would then create a
        // stray one.
        if (!slots_.contains(fileID))
            return;
        // Key frames 1.5, 0.9, 1 evenly spaced.
        const double at = t * 2;
        // At t = 0.25, at is 0.5 and the scale 1.2, halfway from 1.5 to 0.9. The cap keeps i + 1
        // inside the table at t = 1, where the scale ends at 1.
        const int i = std::min(1, int(at));
        static constexpr double values[] = {1.5, 0.9, 1};
        slots_[fileID].scale = values[i] + (values[i + 1] - values[i]) * (at - i);
        QWidget::update();
    });
    tweens_.run(QStringLiteral("flash"), 1.1, [this](double t) {
        flash_ = 1 - t;
        QWidget::update();
    });
}

void BucketBox::empty(const QUuid& fileID)
{
    if (!slots_.contains(fileID))
        return;
    Slot& target = slots_[fileID];
    target.picture = QImage();
    target.landed = false;
    // The border goes back to a new slot's value; the kind is kept, so paintEvent shows its faint
    // symbol again.
    target.borderAlpha = 0.35;
    QWidget::update();
}

void BucketBox::spotlight(std::optional<bool> state)
{
    lit_ = state;
    QWidget::update();
}

void BucketBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    VK::Drawing drawing(this);
    const bool dark = VK::isDark(this);
    const QColor color = color_.resolved(dark);
    p.setOpacity(alpha());

    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.fillPath(outline, withAlpha(VK::raised().resolved(dark), 0.9));
    // Only a state of true lights the border fully; false and none look the same. Halfway through
    // a flash the alpha is 0.65.
    const double borderAlpha = lit_ == true ? 1.0 : 0.3 + 0.7 * flash_;
    p.setPen(QPen(withAlpha(color, borderAlpha), 1));
    p.drawPath(outline);

    const double W = width();
    TickView::paint(p, mirrored(QRectF(10, 9, 16, 16)), enabled_, color);
    const QFont nameFont = VKType::label();
    p.setFont(nameFont);
    p.setPen(VK::text().resolved(dark));
    // The name ends at W - 50, four pixels before the count's place.
    const QRectF nameRect = mirrored(QRectF(32, 9, std::max(0.0, W - 82), 16));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The rectangle is already mirrored by hand; AlignAbsolute stops Qt from swapping left and
    // right a second time.
    p.drawText(nameRect, Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetricsF(nameFont).elidedText(name_, Qt::ElideRight, nameRect.width()));
    p.setFont(VKType::number(11, QFont::DemiBold));
    p.setPen(color);
    p.drawText(mirrored(QRectF(W - 46, 9, 36, 16)), Qt::AlignAbsolute | (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
        L::n(qint64(members_.size())));

    for (int i = 0; i < int(members_.size()); ++i) {
        const auto place = slotRect(i);
        if (!place)
            continue; // a slot that does not fit the height is hidden, not clipped
        const Slot& s = slots_.value(members_[size_t(i)]);
        QRectF r = *place;
        if (s.scale != 1) {
            const QPointF centre = r.center();
            r.setSize(r.size() * s.scale);
            r.moveCenter(centre);
        }
        QPainterPath rounded;
        rounded.addRoundedRect(r, 3, 3);
        p.save();
        p.setClipPath(rounded);
        if (s.picture.isNull())
            p.fillRect(r, VK::fill().resolved(dark));
        else
            p.drawImage(r, s.picture);
        // A file that arrived without a picture shows its kind, not an empty
        // slot; one still on its way shows the kind it waits for, faintly.
        if (s.picture.isNull())
            VKSymbol::drawKind(p, r, s.kind, withAlpha(VK::text2().resolved(dark), s.landed ? 1.0 : 0.45), 0.62);
        // The clip has to end before the edge is drawn, or the outer half of its line would be cut
        // off.
        p.restore();
        QPen edge(withAlpha(color, s.borderAlpha), 0.5);
        // A dashed edge marks a file that has not landed yet.
        if (!s.landed)
            edge.setDashPattern({3, 2});
        p.setPen(edge);
        p.setBrush(Qt::NoBrush);
        p.drawPath(rounded);
    }
}

void BucketBox::mousePressEvent(QMouseEvent* event)
{
    // The header strip (tick, name and count) toggles the folder; the slots do nothing.
    if (event->button() == Qt::LeftButton && event->position().y() < header && onToggle)
        onToggle(bucketID_);
}

void BucketBox::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    if (onHover)
        onHover(bucketID_);
}

void BucketBox::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (onHover)
        onHover(std::nullopt);
}
