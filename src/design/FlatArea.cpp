/*
 * Paints a flat colour with optional one-point lines along its edges and can act as a handle for
 * moving its window. The setters store a value and schedule a repaint, and paintEvent() draws the
 * lines over the fill.
 */
#include "design/FlatArea.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

FlatArea::FlatArea(const VKColor& fill, const QSet<Edge>& edges, QWidget* parent)
    : QWidget(parent)
    , fill_(fill)
    , edges_(edges)
{
    connect(&VK::Hub::shared(), &VK::Hub::changed, this, qOverload<>(&QWidget::update));
}

void FlatArea::setFill(const VKColor& fill)
{
    fill_ = fill;
    update();
}

void FlatArea::setEdges(const QSet<Edge>& edges)
{
    edges_ = edges;
    update();
}

// The far lines sit one point inside: at 80x30, bottom is at y 29 and trailing at x 79.
QList<QRectF> FlatArea::hairlines() const
{
    const qreal w = width(), h = height();
    QList<QRectF> out;
    if (edges_.contains(Edge::top))
        out << QRectF(0, 0, w, 1);
    if (edges_.contains(Edge::bottom))
        out << QRectF(0, h - 1, w, 1);
    if (edges_.contains(Edge::leading))
        out << QRectF(0, 0, 1, h);
    if (edges_.contains(Edge::trailing))
        out << QRectF(w - 1, 0, 1, h);
    return out;
}

void FlatArea::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    VK::Drawing drawing(this);
    p.fillRect(rect(), fill_.resolved());
    for (const QRectF& line : hairlines())
        p.fillRect(line, VK::line().resolved());
}

void FlatArea::mousePressEvent(QMouseEvent* event)
{
    // Without a native window handle, or with another button, the press takes QWidget's usual
    // path.
    if (dragsWindow && window() && window()->windowHandle() && event->button() == Qt::LeftButton) {
        window()->windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}
