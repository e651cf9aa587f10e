#include "design/StockPalette.h"

#include "design/VK.h"

#include <QPalette>
#include <QWidget>

namespace {

// Desktop styles shade translucent palette colours badly: hand them the colour as it shows.
QColor opaque(const QColor& top, const QColor& bottom)
{
    const float a = top.alphaF();
    auto mix = [a](float t, float b) { return t * a + b * (1 - a); };
    return QColor::fromRgbF(mix(top.redF(), bottom.redF()), mix(top.greenF(), bottom.greenF()), mix(top.blueF(), bottom.blueF()));
}

void paint(QWidget* widget)
{
    VK::Drawing drawing(widget);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, VK::raised().resolved());
    palette.setColor(QPalette::Base, VK::sunken().resolved());
    palette.setColor(QPalette::Button, opaque(VK::fill().resolved(), VK::raised().resolved()));
    for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(role, VK::text().resolved());
    palette.setColor(QPalette::Highlight, VK::accent().resolved());
    palette.setColor(QPalette::HighlightedText, VK::onAccent().resolved());
    widget->setPalette(palette);
}

} // namespace

namespace StockPalette {

void follow(QWidget* widget)
{
    if (!widget)
        return;
    paint(widget);
    VK::follow(widget, [widget] { paint(widget); });
}

} // namespace StockPalette
