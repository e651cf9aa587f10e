#pragma once

class QWidget;

// Stock Qt widgets (message boxes, check boxes) are drawn by the desktop style
// from their palette. This gives one the kit's colours and keeps them current
// with the program's appearance rather than the desktop's.
namespace StockPalette {

void follow(QWidget* widget);

} // namespace StockPalette
