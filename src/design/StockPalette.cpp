/*
 * Gives a widget the kit palette for its effective appearance at once, then sets it again on each
 * call from VK::follow.
 */
#include "design/StockPalette.h"

#include "design/KitStyle.h"
#include "design/VK.h"

#include <QWidget>

namespace {

void paint(QWidget* widget) { widget->setPalette(KitStyle::palette(VK::isDark(widget))); }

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
