/*
 * Fills a strip fixed at 1 thick with the line colour, resolved afresh in each paintEvent(), so a
 * Hub change needs only a repaint.
 */
#include "design/VKDivider.h"

#include "design/VK.h"

#include <QPainter>

VKDivider::VKDivider(bool vertical, QWidget* parent)
    : QWidget(parent)
    , vertical_(vertical)
{
    if (vertical)
        setFixedWidth(1);
    else
        setFixedHeight(1);
    // Clicks on the line go to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&VK::Hub::shared(), &VK::Hub::changed, this, qOverload<>(&QWidget::update));
}

void VKDivider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    VK::Drawing drawing(this);
    p.fillRect(rect(), VK::line().resolved());
}
