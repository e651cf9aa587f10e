#pragma once

#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <optional>

// Where a widget really draws: the box round the pixels that stand out from
// its ground (the colour of its top-left corner, where a label's letters never
// reach). Tests compare these boxes to check how the lines of a row line up.
namespace Ink {

inline bool standsOut(QRgb pixel, QRgb ground)
{
    const auto far = [](int a, int b) { return std::abs(a - b) > 48; };
    return far(qAlpha(pixel), qAlpha(ground))
        || (qAlpha(pixel) > 96 && (far(qRed(pixel), qRed(ground)) || far(qGreen(pixel), qGreen(ground)) || far(qBlue(pixel), qBlue(ground))));
}

// The box in `within`'s coordinates; none when the widget draws nothing.
inline std::optional<QRect> bounds(QWidget* widget, const QWidget* within)
{
    const QImage picture = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const qreal ratio = picture.devicePixelRatio();
    const QRgb ground = picture.pixel(0, 0);
    int left = picture.width(), right = -1, top = picture.height(), bottom = -1;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if (!standsOut(line[x], ground))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return std::nullopt;
    const QRect drawn(QPoint(int(left / ratio), int(top / ratio)), QPoint(int(right / ratio), int(bottom / ratio)));
    return drawn.translated(widget->mapTo(within, QPoint(0, 0)));
}

} // namespace Ink
