#include "views/DotLayer.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The premultiplied pixel `x` at `a`/255, rounded as the raster engine rounds.
inline quint32 times(quint32 x, quint32 a)
{
    quint32 t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
    x &= 0xff00ff00;
    return x | t;
}

} // namespace

void DotLayer::begin(const QRect& area)
{
    area_ = area;
    used_ = QRect();
    if (pixels_.width() < area.width() || pixels_.height() < area.height()) {
        pixels_ = QImage(std::max(pixels_.width(), area.width()), std::max(pixels_.height(), area.height()),
            QImage::Format_ARGB32_Premultiplied);
        pixels_.fill(Qt::transparent);
    }
    bits_ = pixels_.bits();
    line_ = pixels_.bytesPerLine();
    blocksWide_ = (area.width() + block - 1) / block;
    covered_.assign(size_t(blocksWide_) * size_t((area.height() + block - 1) / block), 0);
}

bool DotLayer::coveredOver(const QRect& box) const
{
    for (int by = box.top() / block; by <= box.bottom() / block; ++by)
        for (int bx = box.left() / block; bx <= box.right() / block; ++bx)
            if (!covered_[size_t(by) * size_t(blocksWide_) + size_t(bx)])
                return false;
    return true;
}

void DotLayer::noteCovered(const QRect& box)
{
    // Only the blocks wholly inside the sprite's box can have been filled by it.
    for (int by = (box.top() + block - 1) / block; by < (box.bottom() + 1) / block; ++by)
        for (int bx = (box.left() + block - 1) / block; bx < (box.right() + 1) / block; ++bx) {
            uchar& mark = covered_[size_t(by) * size_t(blocksWide_) + size_t(bx)];
            if (mark)
                continue;
            quint32 open = 0;
            for (int y = by * block; y < (by + 1) * block; ++y) {
                const auto* row = reinterpret_cast<const quint32*>(bits_ + y * line_) + bx * block;
                for (int x = 0; x < block; ++x)
                    open |= ~row[x];
            }
            mark = open < 0x01000000 ? 1 : 0;
        }
}

void DotLayer::layUnder(const QImage& sprite, QPoint at, double opacity)
{
    if (sprite.format() != QImage::Format_ARGB32_Premultiplied) {
        layUnder(sprite.convertToFormat(QImage::Format_ARGB32_Premultiplied), at, opacity);
        return;
    }
    const QRect box = QRect(at, sprite.size()) & area_;
    // The opacity in 256ths, then 255ths, as the raster engine takes a painter's.
    const long steps = std::clamp(std::lround(opacity * 256), 0L, 256L);
    const quint32 strength = steps == 256 ? 255 : quint32(steps * 255) >> 8;
    if (box.isEmpty() || strength == 0)
        return;
    // Where the sprites above already hide everything, the sprite is not looked at.
    const QRect inLayer = box.translated(-area_.topLeft());
    if (coveredOver(inLayer))
        return;
    used_ |= box;
    const int width = box.width();
    const uchar* spriteBits = sprite.constBits();
    const qsizetype spriteLine = sprite.bytesPerLine();
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const auto* from = reinterpret_cast<const quint32*>(spriteBits + (y - at.y()) * spriteLine) + (box.left() - at.x());
        auto* to = reinterpret_cast<quint32*>(bits_ + (y - area_.top()) * line_) + (box.left() - area_.left());
        // Most of a crowded map's rows are already covered by the dots above;
        // on a calm one, most have nothing laid under them yet.
        quint32 open = 0;
        quint32 laid = 0;
        for (int x = 0; x < width; ++x) {
            open |= ~to[x];
            laid |= to[x];
        }
        if (open < 0x01000000)
            continue;
        if (laid == 0) {
            if (strength == 255)
                std::memcpy(to, from, size_t(width) * 4);
            else
                for (int x = 0; x < width; ++x)
                    to[x] = times(from[x], strength);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            const quint32 below = to[x];
            const quint32 room = 255 - (below >> 24);
            quint32 s = from[x];
            if (room == 0 || s == 0)
                continue;
            if (strength != 255)
                s = times(s, strength);
            to[x] = below + (room == 255 ? s : times(s, room));
        }
    }
    noteCovered(inLayer);
}

void DotLayer::end(QPainter* painter)
{
    if (used_.isEmpty())
        return;
    const QRect source = used_.translated(-area_.topLeft());
    // In bands: the raster engine shares a copy of more rows than this out to
    // helper threads and waits for them, which on a busy machine costs the
    // window far more than the copy itself.
    constexpr int band = 64;
    for (int top = 0; top < source.height(); top += band) {
        const int rows = std::min(band, source.height() - top);
        painter->drawImage(used_.topLeft() + QPoint(0, top), pixels_, QRect(source.left(), source.top() + top, source.width(), rows));
    }
    for (int y = source.top(); y <= source.bottom(); ++y)
        std::memset(bits_ + y * line_ + source.left() * 4, 0, size_t(source.width()) * 4);
    used_ = QRect();
}
