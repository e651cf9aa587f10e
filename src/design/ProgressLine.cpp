#include "design/ProgressLine.h"

#include "design/VK.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

ProgressLine::ProgressLine(QWidget* parent)
    : QWidget(parent)
{
    connect(&VK::Hub::shared(), &VK::Hub::changed, this, qOverload<>(&QWidget::update));
}

void ProgressLine::setValue(double value)
{
    value_ = value;
    update();
}

QRectF ProgressLine::fillRect() const
{
    const qreal w = width(), h = height();
    const double v = !(value_ >= 0) ? 0 : value_ >= 1 ? 1 : value_;
    // Even an empty bar shows a dot as wide as the bar is tall. It fills from
    // the side the layout reads from.
    const qreal filled = std::max(h, w * v);
    return QRectF(layoutDirection() == Qt::RightToLeft ? w - filled : 0, 0, filled, h);
}

void ProgressLine::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    VK::Drawing drawing(this);
    const qreal r = height() / 2.0;
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), r, r);
    p.fillPath(track, VK::line().resolved());
    QPainterPath fill;
    fill.addRoundedRect(fillRect(), r, r);
    p.fillPath(fill, VK::accent().resolved());
}
