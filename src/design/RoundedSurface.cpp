#include "design/RoundedSurface.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

void RoundedSurface::draw(QPainter& painter, const QRectF& area, qreal radius, const std::optional<QColor>& fill,
    const std::optional<QColor>& border)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    if (fill)
        painter.fillPath(path, *fill);
    if (border) {
        painter.setPen(QPen(*border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    painter.restore();
}

void RoundedSurface::paint(QPainter& painter, QSize size, qreal devicePixelRatio, qreal radius,
    const std::optional<QColor>& fill, const std::optional<QColor>& border)
{
    // Past the curve every row and column of an edge is the same, so one
    // pixel of it stretched is exact; a fractional pixel ratio would resample it.
    const int corner = int(std::ceil(radius)) + 2;
    const int side = 2 * corner + 1;
    const bool wholeRatio = devicePixelRatio >= 1 && std::abs(devicePixelRatio - std::round(devicePixelRatio)) < 1e-6;
    if (!wholeRatio || size.width() < side || size.height() < side) {
        draw(painter, QRectF(QPointF(0, 0), QSizeF(size)), radius, fill, border);
        return;
    }
    const std::optional<QRgb> fillKey = fill ? std::optional<QRgb>(fill->rgba()) : std::nullopt;
    const std::optional<QRgb> borderKey = border ? std::optional<QRgb>(border->rgba()) : std::nullopt;
    if (piece_.isNull() || corner_ != corner || ratio_ != devicePixelRatio || radius_ != radius || fill_ != fillKey
        || border_ != borderKey) {
        QPixmap piece(QSize(side, side) * devicePixelRatio);
        piece.setDevicePixelRatio(devicePixelRatio);
        piece.fill(Qt::transparent);
        QPainter inPiece(&piece);
        draw(inPiece, QRectF(0, 0, side, side), radius, fill, border);
        inPiece.end();
        piece_ = piece;
        corner_ = corner;
        ratio_ = devicePixelRatio;
        radius_ = radius;
        fill_ = fillKey;
        border_ = borderKey;
    }
    const qreal d = devicePixelRatio;
    const int w = size.width(), h = size.height();
    const int columns[4] = {0, corner, w - corner, w};
    const int rows[4] = {0, corner, h - corner, h};
    const int from[4] = {0, corner, corner + 1, side};
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            const QRect target(QPoint(columns[column], rows[row]), QPoint(columns[column + 1] - 1, rows[row + 1] - 1));
            const QRectF source(from[column] * d, from[row] * d, (from[column + 1] - from[column]) * d, (from[row + 1] - from[row]) * d);
            painter.drawPixmap(QRectF(target), piece_, source);
        }
    painter.restore();
}
