/*
 * Draws a check box centred in its widget, with colours taken at paint time. The setters store a
 * value and ask for an update; paintEvent() then resolves the token inside a VK::Drawing scope and
 * calls the static paint(). That function resolves the outline and tick colours itself, so a view
 * calling it directly needs its own scope for a widget's override to count.
 */
#include "design/TickView.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

TickView::TickView(QWidget* parent)
    : QWidget(parent)
    , color_(VK::accent())
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&VK::Hub::shared(), &VK::Hub::changed, this, qOverload<>(&QWidget::update));
}

void TickView::setOn(bool on)
{
    on_ = on;
    update();
}

void TickView::setColor(const VKColor& color)
{
    color_ = color;
    update();
}

QRectF TickView::box() const
{
    // The side is at most 18: a 30 by 24 widget gives an 18-point box at (6, 3).
    const qreal s = std::min<qreal>({qreal(width()), qreal(height()), 18});
    return QRectF((width() - s) / 2.0, (height() - s) / 2.0, s, s);
}

void TickView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    VK::Drawing drawing(this);
    paint(p, box(), on_, color_.resolved());
}

void TickView::paint(QPainter& p, const QRectF& square, bool on, const QColor& fill)
{
    const qreal s = square.width();
    QPainterPath outline;
    outline.addRoundedRect(square.adjusted(1, 1, -1, -1), 5 * s / 18, 5 * s / 18);
    if (!on) {
        p.setPen(QPen(VK::line2().resolved(), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(outline);
        return;
    }
    p.fillPath(outline, fill);
    // The tick, placed in the square with y growing downwards.
    QPainterPath tick;
    // Heights count up from the bottom edge: in an 18-point square at the origin, (0.28, 0.52)
    // lands at x 5.04, y 8.64.
    auto at = [&](qreal x, qreal y) { return QPointF(square.left() + x * s, square.bottom() - y * s); };
    tick.moveTo(at(0.28, 0.52));
    tick.lineTo(at(0.44, 0.36));
    tick.lineTo(at(0.72, 0.66));
    // The stroke shrinks with the square but stops at 1.8 * 0.6 = 1.08, so a small tick stays
    // visible.
    p.setPen(QPen(VK::onAccent().resolved(), 1.8 * std::max<qreal>(0.6, s / 18), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
}
