/*
 * Picks the colours of storage parts and paints them. StorageSwatch paints through the same fill
 * that takes a slot and a hatch, so a legend square matches any part filled with the same two
 * values.
 */
#include "panels/StorageColor.h"

#include <QPainter>
#include <QPainterPath>
#include <array>

namespace StorageColor {

VKColor slot(int slot)
{
    static const std::array<std::pair<quint32, quint32>, 10> colours {{
        {0x2A78D6, 0x3987E5},
        {0xEB6834, 0xD95926},
        {0x1BAF7A, 0x199E70},
        {0xEDA100, 0xC98500},
        {0xE87BA4, 0xD55181},
        {0x008300, 0x008300},
        {0x6250D6, 0x9085E9},
        {0xE34948, 0xE66767},
        {0x7C818B, 0x8A8F99},
        {0xB4B8C0, 0x50545D},
    }};
    // The range is tested before the cast, so -1 lands on the last entry instead of becoming a
    // huge index.
    const auto& [light, dark] = colours[size_t(slot >= 0 && slot <= 8 ? slot : 9)];
    return VK::either(VK::rgb(light), VK::rgb(dark));
}

void fill(QPainter& painter, const QRectF& rect, std::optional<int> slot, bool hatch, qreal radius)
{
    QPainterPath outline;
    outline.addRoundedRect(rect, radius, radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(outline, slot ? StorageColor::slot(*slot).resolved() : VK::line2().resolved());
    if (hatch) {
        painter.setClipPath(outline);
        QColor ink = VK::panel().resolved();
        ink.setAlphaF(0.55f);
        painter.setPen(QPen(ink, 1.6));
        // Each line runs as far right as it rises, so the first starts one height left of the
        // rect. A 10 by 10 square gets seven, from x = -10 to 17, and the clip cuts off what falls
        // outside.
        const qreal h = rect.height();
        // Widget coordinates grow downwards: a line rising to the right runs from the bottom up.
        for (qreal x = rect.left() - h; x < rect.right() + h; x += 4.5)
            painter.drawLine(QPointF(x, rect.bottom()), QPointF(x + h, rect.top()));
    }
    painter.restore();
}

} // namespace StorageColor

StorageSwatch::StorageSwatch(std::optional<int> slot, bool hatch, QWidget* parent)
    : QWidget(parent), slot_(slot), hatch_(hatch)
{
    setFixedSize(10, 10);
    // Colours are resolved during painting, so a repaint is enough to renew them.
    VK::follow(this, [this] { update(); });
}

void StorageSwatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    VK::Drawing drawing(this);
    StorageColor::fill(painter, QRectF(rect()), slot_, hatch_, 3);
}
