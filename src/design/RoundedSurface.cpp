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

void RoundedSurface::paint(QPainter& painter, QSize size, qreal radius, const std::optional<QColor>& fill,
    const std::optional<QColor>& border)
{
    // Past the curve (and the outline's half pixel) every row and column of an
    // edge is the same, so one pixel of it stretched is exact; a fractional
    // pixel ratio would resample it. A side too short for a straight part
    // (a pill's ends) is kept whole. The painter sets the tightest corners
    // differently inside a picture, so those are drawn as they are. The
    // density is the painter's: a widget may be drawn into a picture made for
    // another screen than its own.
    const int corner = int(std::ceil(radius)) + 1;
    const int side = 2 * corner + 1;
    const QTransform toDevice = painter.deviceTransform();
    const qreal devicePixelRatio = toDevice.m11();
    const bool wholeRatio = toDevice.type() <= QTransform::TxScale && toDevice.m22() == devicePixelRatio && devicePixelRatio >= 1
        && std::abs(devicePixelRatio - std::round(devicePixelRatio)) < 1e-6;
    if (!wholeRatio || radius < 2 || size.isEmpty() || (size.width() < side && size.height() < side)) {
        draw(painter, QRectF(QPointF(0, 0), QSizeF(size)), radius, fill, border);
        return;
    }
    const QSize pieceSize(size.width() < side ? size.width() : side, size.height() < side ? size.height() : side);
    const std::optional<QRgb> fillKey = fill ? std::optional<QRgb>(fill->rgba()) : std::nullopt;
    const std::optional<QRgb> borderKey = border ? std::optional<QRgb>(border->rgba()) : std::nullopt;
    if (piece_.isNull() || pieceSize_ != pieceSize || ratio_ != devicePixelRatio || radius_ != radius || fill_ != fillKey
        || border_ != borderKey) {
        QPixmap piece(pieceSize * devicePixelRatio);
        piece.setDevicePixelRatio(devicePixelRatio);
        piece.fill(Qt::transparent);
        QPainter inPiece(&piece);
        draw(inPiece, QRectF(QPointF(0, 0), QSizeF(pieceSize)), radius, fill, border);
        inPiece.end();
        piece_ = piece;
        pieceSize_ = pieceSize;
        ratio_ = devicePixelRatio;
        radius_ = radius;
        fill_ = fillKey;
        border_ = borderKey;
    }
    // Per axis: where the piece is cut and where each part goes.
    struct Cuts {
        int from[4];
        int to[4];
    };
    auto cuts = [corner, side](int extent) {
        if (extent < side)
            return Cuts {{0, extent, extent, extent}, {0, extent, extent, extent}};
        return Cuts {{0, corner, corner + 1, side}, {0, corner, extent - corner, extent}};
    };
    const Cuts across = cuts(size.width());
    const Cuts down = cuts(size.height());
    const qreal d = devicePixelRatio;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            const QRect target(QPoint(across.to[column], down.to[row]), QPoint(across.to[column + 1] - 1, down.to[row + 1] - 1));
            if (target.isEmpty())
                continue;
            const QRectF source(across.from[column] * d, down.from[row] * d, (across.from[column + 1] - across.from[column]) * d,
                (down.from[row + 1] - down.from[row]) * d);
            painter.drawPixmap(QRectF(target), piece_, source);
        }
    painter.restore();
}
