#include "views/DotLayer.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Lays `width` sprite pixels under the layer's: each keeps what is there and
// adds the sprite's pixel, at `strength`, in the room left above it.
inline void layRow(quint32* to, const quint32* from, int width, quint32 strength)
{
    int x = 0;
#if defined(__SSE2__)
    // Four pixels at a time, each channel rounded exactly as times() rounds.
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(0x80);
    const __m128i full = _mm_set1_epi32(255);
    const __m128i strong = _mm_set1_epi16(short(strength));
    const auto mul = [&](__m128i pixels, __m128i low, __m128i high) {
        const auto scale = [&](__m128i channels, __m128i by) {
            __m128i t = _mm_mullo_epi16(channels, by);
            t = _mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half);
            return _mm_srli_epi16(t, 8);
        };
        return _mm_packus_epi16(scale(_mm_unpacklo_epi8(pixels, zero), low), scale(_mm_unpackhi_epi8(pixels, zero), high));
    };
    for (; x + 4 <= width; x += 4) {
        const __m128i below = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + x));
        __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
        if (strength != 255)
            pixels = mul(pixels, strong, strong);
        // The room above each pixel, spread over its four channels.
        const __m128i room = _mm_sub_epi32(full, _mm_srli_epi32(below, 24));
        const __m128i pairs = _mm_or_si128(room, _mm_slli_epi32(room, 16));
        pixels = mul(pixels, _mm_unpacklo_epi32(pairs, pairs), _mm_unpackhi_epi32(pairs, pairs));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), _mm_add_epi32(below, pixels));
    }
#endif
    for (; x < width; ++x) {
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

// Whether any of `width` layer pixels is not yet opaque (the first value's
// top byte is not zero then), and whether any has something laid (the second is not zero).
inline std::pair<quint32, quint32> lookAt(const quint32* to, int width)
{
    quint32 open = 0;
    quint32 laid = 0;
    int x = 0;
#if defined(__SSE2__)
    __m128i opens = _mm_setzero_si128();
    __m128i lays = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi32(-1);
    for (; x + 4 <= width; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + x));
        opens = _mm_or_si128(opens, _mm_xor_si128(pixels, ones));
        lays = _mm_or_si128(lays, pixels);
    }
    alignas(16) quint32 o[4];
    alignas(16) quint32 l[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(o), opens);
    _mm_store_si128(reinterpret_cast<__m128i*>(l), lays);
    open = o[0] | o[1] | o[2] | o[3];
    laid = l[0] | l[1] | l[2] | l[3];
#endif
    for (; x < width; ++x) {
        open |= ~to[x];
        laid |= to[x];
    }
    return {open, laid};
}

} // namespace

void DotLayer::begin(const QRect& area)
{
    area_ = area;
    if (pixels_.width() < area.width() || pixels_.height() < area.height()) {
        pixels_ = QImage(std::max(pixels_.width(), area.width()), std::max(pixels_.height(), area.height()),
            QImage::Format_ARGB32_Premultiplied);
        pixels_.fill(Qt::transparent);
    }
    bits_ = pixels_.bits();
    line_ = pixels_.bytesPerLine();
    blocksWide_ = (area.width() + block - 1) / block;
    covered_.assign(size_t(blocksWide_) * size_t((area.height() + block - 1) / block), 0);
    laid_.clear();
    sprites_.clear();
    spriteShapes_.clear();
    // A few thousand picture dots each have their own sprite: the shapes are
    // started over now and then, never while a layer holds some.
    if (shapes_.size() >= 4096)
        shapes_.clear();
}

bool DotLayer::coveredOver(const QRect& box) const
{
    for (int by = box.top() / block; by <= box.bottom() / block; ++by)
        for (int bx = box.left() / block; bx <= box.right() / block; ++bx)
            if (!covered_[size_t(by) * size_t(blocksWide_) + size_t(bx)])
                return false;
    return true;
}

bool DotLayer::rowCovered(int y, int left, int width) const
{
    const uchar* marks = covered_.data() + size_t(y / block) * size_t(blocksWide_);
    for (int bx = left / block; bx <= (left + width - 1) / block; ++bx)
        if (!marks[bx])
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

const DotLayer::Shape& DotLayer::shapeOf(const QImage& sprite)
{
    const auto found = shapes_.find(sprite.cacheKey());
    if (found != shapes_.end())
        return found->second;
    Shape shape;
    shape.rows.resize(size_t(sprite.height()));
    for (int y = 0; y < sprite.height(); ++y) {
        const auto* row = reinterpret_cast<const quint32*>(sprite.constScanLine(y));
        int first = 0;
        while (first < sprite.width() && row[first] == 0)
            ++first;
        int last = sprite.width() - 1;
        while (last >= first && row[last] == 0)
            --last;
        shape.rows[size_t(y)] = {short(first), short(last)};
        if (first <= last)
            shape.box |= QRect(first, y, last - first + 1, 1);
    }
    return shapes_.emplace(sprite.cacheKey(), std::move(shape)).first->second;
}

void DotLayer::layUnder(const QImage& sprite, QPoint at, double opacity)
{
    if (sprite.format() != QImage::Format_ARGB32_Premultiplied) {
        layUnder(sprite.convertToFormat(QImage::Format_ARGB32_Premultiplied), at, opacity);
        return;
    }
    // The opacity in 256ths, then 255ths, as the raster engine takes a painter's.
    const long steps = std::clamp(std::lround(opacity * 256), 0L, 256L);
    const quint32 strength = steps == 256 ? 255 : quint32(steps * 255) >> 8;
    if (strength == 0 || !QRect(at, sprite.size()).intersects(area_))
        return;
    // Dots in a row mostly share one sprite: it is kept once.
    if (sprites_.empty() || sprites_.back().cacheKey() != sprite.cacheKey()) {
        sprites_.push_back(sprite);
        spriteShapes_.push_back(&shapeOf(sprite));
    }
    const QRect box = spriteShapes_.back()->box.translated(at) & area_;
    if (box.isEmpty())
        return;
    laid_.push_back(Laid {box, at, int(sprites_.size()) - 1, strength});
}

QRect DotLayer::lay(const Laid& laid, int top, int bottom)
{
    const QRect box(QPoint(laid.box.left(), std::max(laid.box.top(), top)), QPoint(laid.box.right(), std::min(laid.box.bottom(), bottom)));
    // Where the sprites above already hide everything, the sprite is not looked at.
    const QRect inLayer = box.translated(-area_.topLeft());
    if (coveredOver(inLayer))
        return {};
    const QImage& sprite = sprites_[size_t(laid.sprite)];
    const Shape& shape = *spriteShapes_[size_t(laid.sprite)];
    const quint32 strength = laid.strength;
    const QPoint at = laid.at;
    const uchar* spriteBits = sprite.constBits();
    const qsizetype spriteLine = sprite.bytesPerLine();
    for (int y = box.top(); y <= box.bottom(); ++y) {
        // Only the row's coloured pixels: the clear ones would change nothing.
        const auto [first, last] = shape.rows[size_t(y - at.y())];
        const int left = std::max(box.left(), at.x() + first);
        const int width = std::min(box.right(), at.x() + last) - left + 1;
        if (width <= 0)
            continue;
        const auto* from = reinterpret_cast<const quint32*>(spriteBits + (y - at.y()) * spriteLine) + (left - at.x());
        auto* to = reinterpret_cast<quint32*>(bits_ + (y - area_.top()) * line_) + (left - area_.left());
        // A short row is laid pixel by pixel at once. A long one is looked at
        // first: most of a crowded map's rows are already covered by the dots
        // above, and on a calm one most have nothing laid under them yet.
        if (width <= shortRow) {
            layRow(to, from, width, strength);
            continue;
        }
        if (rowCovered(y - area_.top(), left - area_.left(), width))
            continue;
        const auto [open, laidHere] = lookAt(to, width);
        if (open < 0x01000000)
            continue;
        if (laidHere == 0 && strength == 255)
            std::memcpy(to, from, size_t(width) * 4);
        else
            layRow(to, from, width, strength);
    }
    noteCovered(inLayer);
    return box;
}

void DotLayer::end(QPainter* painter)
{
    if (laid_.empty())
        return;
    // Each band's sprites in laying order (a sprite across two bands is in
    // both), so every pixel takes its sprites in the same order as before.
    const int bands = (area_.height() + band - 1) / band;
    bandFirst_.assign(size_t(bands) + 1, 0);
    const auto bandOf = [this](int y) { return (y - area_.top()) / band; };
    for (const Laid& laid : laid_)
        for (int b = bandOf(laid.box.top()); b <= bandOf(laid.box.bottom()); ++b)
            ++bandFirst_[size_t(b) + 1];
    for (int b = 0; b < bands; ++b)
        bandFirst_[size_t(b) + 1] += bandFirst_[size_t(b)];
    inBand_.resize(size_t(bandFirst_[size_t(bands)]));
    std::vector<int> next(bandFirst_.begin(), bandFirst_.end() - 1);
    for (size_t i = 0; i < laid_.size(); ++i)
        for (int b = bandOf(laid_[i].box.top()); b <= bandOf(laid_[i].box.bottom()); ++b)
            inBand_[size_t(next[size_t(b)]++)] = int(i);
    for (int b = 0; b < bands; ++b) {
        const int top = area_.top() + b * band;
        const int bottom = std::min(top + band, area_.top() + area_.height()) - 1;
        QRect used;
        for (int k = bandFirst_[size_t(b)]; k < bandFirst_[size_t(b) + 1]; ++k)
            used |= lay(laid_[size_t(inBand_[size_t(k)])], top, bottom);
        if (used.isEmpty())
            continue;
        const QRect source = used.translated(-area_.topLeft());
        painter->drawImage(used.topLeft(), pixels_, source);
        // Emptied while its rows are still at hand.
        for (int y = source.top(); y <= source.bottom(); ++y)
            std::memset(bits_ + y * line_ + source.left() * 4, 0, size_t(source.width()) * 4);
    }
    laid_.clear();
    sprites_.clear();
    spriteShapes_.clear();
}
