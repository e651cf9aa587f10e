#include "panels/RoundedPanel.h"

#include "design/VKLayer.h"

#include <QEvent>
#include <QPainter>

RoundedPanel::RoundedPanel(qreal radius, QWidget* parent)
    : QWidget(parent)
    , radius_(radius)
{
    connect(&VK::Hub::shared(), &VK::Hub::changed, this, qOverload<>(&QWidget::update));
}

void RoundedPanel::setFill(const std::optional<VKColor>& fill)
{
    fill_ = fill;
    update();
}

void RoundedPanel::setBorder(const std::optional<VKColor>& border)
{
    border_ = border;
    update();
}

void RoundedPanel::setOpacity(qreal opacity)
{
    opacity_ = opacity;
    // Through the motion kit's layer, so fades and lifts of the row multiply with it.
    if (opacity >= 1 && !VKLayer::existing(this))
        return;
    VKLayer* layer = VKLayer::of(this);
    layer->opacity = opacity;
    layer->changed();
}

bool RoundedPanel::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // A row is usually made before it has a parent, when the layer would fade
    // a window instead; it fades the row once it sits in its list.
    if (event->type() == QEvent::ParentChange && opacity_ < 1)
        setOpacity(opacity_);
    return handled;
}

QColor RoundedPanel::fillColor() const
{
    VK::Drawing drawing(this);
    return fill_ ? fill_->resolved() : QColor(Qt::transparent);
}

QColor RoundedPanel::borderColor() const
{
    VK::Drawing drawing(this);
    return border_ ? border_->resolved() : QColor(Qt::transparent);
}

void RoundedPanel::paintEvent(QPaintEvent*)
{
    if (!fill_ && !border_)
        return;
    QPainter p(this);
    surface_.paint(p, size(), radius_, fill_ ? std::optional<QColor>(fillColor()) : std::nullopt,
        border_ ? std::optional<QColor>(borderColor()) : std::nullopt);
}
