/*
 * Paints small ornaments in colours that follow the appearance. VKTintedView resolves its colours
 * in paint() and keeps them for paintEvent(), so a new colour shows only after paint() has run;
 * VKDots resolves its colour during each repaint and needs just an update when the hub reports a
 * change.
 */
#include "design/VKTintedView.h"

#include <QPainter>
#include <QPainterPath>

VKTintedView::VKTintedView(const VKColor& color, qreal radius, const std::optional<VKColor>& border, QWidget* parent)
    : QWidget(parent)
    , color_(color)
    , border_(border)
    , radius_(radius)
{
    VK::follow(this, [this] { paint(); });
    paint();
}

void VKTintedView::setColor(const VKColor& color)
{
    color_ = color;
    paint();
}

void VKTintedView::paint()
{
    VK::Drawing drawing(this);
    fill_ = color_;
    borderResolved_ = border_ ? std::optional<QColor>(border_->resolved()) : std::nullopt;
    update();
}

void VKTintedView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A pen 1 wide is centred on its path, so the inset keeps the whole line inside: a width of 20
    // is drawn from 0.5 to 19.5.
    const QRectF box = borderResolved_ ? QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5) : QRectF(rect());
    path.addRoundedRect(box, radius_, radius_);
    p.fillPath(path, fill_);
    if (borderResolved_) {
        p.setPen(QPen(*borderResolved_, 1));
        p.drawPath(path);
    }
}

VKDots::VKDots(QWidget* parent)
    : QWidget(parent)
{
    connect(&VK::Hub::shared(), &VK::Hub::changed, this, qOverload<>(&QWidget::update));
}

QList<QRectF> VKDots::circles() const
{
    const qreal w = width(), h = height();
    QList<QRectF> out;
    // The centres stand at a quarter, half and three quarters of the width: at 40 by 4 the circles
    // start at 8, 18 and 28.
    for (int k = 1; k <= 3; ++k)
        out << QRectF(w * k / 4.0 - h / 2.0, 0, h, h);
    return out;
}

void VKDots::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    VK::Drawing drawing(this);
    p.setBrush(VK::line2().resolved());
    for (const QRectF& circle : circles())
        p.drawEllipse(circle);
}
