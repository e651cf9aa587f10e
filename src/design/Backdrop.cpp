/*
 * Fills the widget with the window background colour, resolved at each paint, and repaints when
 * VK::Hub reports a change.
 */
#include "design/Backdrop.h"

#include "design/VK.h"

#include <QPainter>

Backdrop::Backdrop(QWidget* parent)
    : QWidget(parent)
{
    connect(&VK::Hub::shared(), &VK::Hub::changed, this, qOverload<>(&QWidget::update));
}

void Backdrop::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    VK::Drawing drawing(this);
    p.fillRect(rect(), VK::background().resolved());
}
