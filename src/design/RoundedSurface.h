#pragma once

#include <QColor>
#include <QPixmap>
#include <QRect>
#include <optional>

class QPainter;

// A rounded rectangle with an optional one-point outline, drawn inside a
// widget's rectangle. Filling and stroking the rounded path covers the whole
// shape however little of it is repainted; cards span most of the window and
// repaint with every patch of the map beside them. So the four corners and a
// one-pixel slice of each edge are drawn once into a small picture and the
// surface is put together from it, which gives the same pixels.
class RoundedSurface {
public:
    // The outline runs half a pixel inside the edge so a one-point line stays
    // crisp; `radius` is that of the drawn path.
    void paint(QPainter& painter, QSize size, qreal radius, const std::optional<QColor>& fill, const std::optional<QColor>& border);

    // The whole shape drawn as a path, as it is put together above (for sizes
    // and pixel ratios a picture cannot rebuild exactly).
    static void draw(QPainter& painter, const QRectF& area, qreal radius, const std::optional<QColor>& fill,
        const std::optional<QColor>& border);

private:
    QPixmap piece_;
    QSize pieceSize_;
    qreal ratio_ = 0;
    qreal radius_ = -1;
    std::optional<QRgb> fill_;
    std::optional<QRgb> border_;
};
