/*
 * Turns pointer events into a hover flag, an optional fade and a press scale for controls that
 * draw themselves. Enter and leave set the flag first and then call the subclass's paint(), so
 * that fillColor() reflects the new state.
 */
#include "design/VKPressable.h"

#include "design/VKLayer.h"
#include "design/VKMotion.h"

#include <QMouseEvent>

namespace {
const QString pressableHoverKey = QStringLiteral("vk.hoverFill");
}

VKPressable::VKPressable(Feel feel, QWidget* parent)
    : QAbstractButton(parent)
    , feel_(feel)
{
    setAttribute(Qt::WA_Hover);
}

QColor VKPressable::presentedFill(const QColor& fill) const { return VKLayer::presentedColor(this, pressableHoverKey, fill); }

void VKPressable::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    if (!isEnabled() && !feel_.hoverWhenDisabled)
        return;
    if (!feel_.fadeHover) {
        hovering_ = true;
        paint();
        return;
    }
    // The hover look comes in over a short moment; it leaves at once.
    const QColor before = presentedFill(fillColor());
    hovering_ = true;
    paint();
    // The new fill is read only after paint(), since a subclass may work it out there, as VKRow
    // does. With motion still, the change takes no time.
    VKLayer::tweenColor(this, pressableHoverKey, before, fillColor(), VKMotion::isStill() ? 0 : VKMotion::fast);
}

void VKPressable::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    // Whether the control is enabled is not asked here: one disabled under the pointer still loses
    // its hover look.
    hovering_ = false;
    paint();
    if (VKLayer* layer = VKLayer::existing(this))
        layer->remove(pressableHoverKey);
}

void VKPressable::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled())
        return;
    if (feel_.pressScale != 1.0)
        VKMotion::scale(this, feel_.pressScale);
    QAbstractButton::mousePressEvent(event);
}

void VKPressable::mouseReleaseEvent(QMouseEvent* event)
{
    QAbstractButton::mouseReleaseEvent(event);
    if (isEnabled() && feel_.pressScale != 1.0)
        VKMotion::scale(this, 1.0);
}
