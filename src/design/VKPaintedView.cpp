/*
 * Hands painting to a stored function, called with the whole widget's rectangle on each repaint;
 * an empty function draws nothing, and a hub change triggers a redraw.
 */
#include "design/VKPaintedView.h"

#include "design/VK.h"

#include <QPainter>

VKPaintedView::VKPaintedView(Paint paint, QWidget* parent)
    : QWidget(parent)
    , paint_(std::move(paint))
{
    connect(&VK::Hub::shared(), &VK::Hub::changed, this, qOverload<>(&QWidget::update));
}

void VKPaintedView::setPaint(Paint paint)
{
    paint_ = std::move(paint);
    update();
}

void VKPaintedView::paintEvent(QPaintEvent*)
{
    if (!paint_)
        return;
    QPainter p(this);
    VK::Drawing drawing(this);
    paint_(p, rect());
}
