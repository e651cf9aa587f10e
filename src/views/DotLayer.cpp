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

// Notes the pixels from `x` on whose bits in `bits` are set as opaque.
inline void markOpaque(quint64* opaque, int x, quint64 bits)
{
    const int shift = x & 63;
    opaque[x >> 6] |= bits << shift;
    if (shift != 0)
        opaque[(x >> 6) + 1] |= bits >> (64 - shift);
}

// Whether the `width` pixels from `x` on are all opaque.
inline bool allOpaque(const quint64* opaque, int x, int width)
{
    const quint64* word = opaque + (x >> 6);
    int shift = x & 63;
    while (width > 0) {
        const int take = std::min(width, 64 - shift);
        const quint64 wanted = (take == 64 ? ~quint64(0) : (quint64(1) << take) - 1) << shift;
        if ((*word & wanted) != wanted)
            return false;
        width -= take;
        shift = 0;
        ++word;
    }
    return true;
}

// Lays `width` sprite pixels under the layer's, the first at `x` in the
// layer's row: each keeps what is there and adds the sprite's pixel, at
// `strength`, in the room left above it. Those it leaves opaque are noted in `opaque`.
inline void layRow(quint32* to, const quint32* from, int width, quint32 strength, quint64* opaque, int x)
{
    int i = 0;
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
    // The opaque pixels' bits, gathered over up to sixteen groups of four.
    quint64 bits = 0;
    int bitsFrom = x;
    for (; i + 4 <= width; i += 4) {
        const __m128i below = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + i));
        __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        if (strength != 255)
            pixels = mul(pixels, strong, strong);
        // Over nothing the pixels stay as they are (the room is whole).
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(below, zero)) != 0xffff) {
            // The room above each pixel, spread over its four channels.
            const __m128i room = _mm_sub_epi32(full, _mm_srli_epi32(below, 24));
            const __m128i pairs = _mm_or_si128(room, _mm_slli_epi32(room, 16));
            pixels = _mm_add_epi32(below, mul(pixels, _mm_unpacklo_epi32(pairs, pairs), _mm_unpackhi_epi32(pairs, pairs)));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), pixels);
        const int solid = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_srli_epi32(pixels, 24), full)));
        bits |= quint64(solid) << (x + i - bitsFrom);
        if (x + i + 4 - bitsFrom == 64) {
            markOpaque(opaque, bitsFrom, bits);
            bits = 0;
            bitsFrom = x + i + 4;
        }
    }
    if (bits)
        markOpaque(opaque, bitsFrom, bits);
#endif
    for (; i < width; ++i) {
        const quint32 below = to[i];
        const quint32 room = 255 - (below >> 24);
        quint32 s = from[i];
        if (room == 0 || s == 0)
            continue;
        if (strength != 255)
            s = times(s, strength);
        to[i] = below + (room == 255 ? s : times(s, room));
        if (to[i] >= 0xff000000)
            markOpaque(opaque, x + i, 1);
    }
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
    // A word more than the row needs: a run of bits is noted across two words.
    wordsWide_ = (area.width() + 63) / 64 + 1;
    opaque_.assign(size_t(wordsWide_) * band, 0);
    laid_.clear();
    sprites_.clear();
    spriteShapes_.clear();
    // A few thousand picture dots each have their own sprite: the shapes are
    // started over now and then, never while a layer holds some.
    if (shapes_.size() >= 4096)
        shapes_.clear();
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
    const QImage& sprite = sprites_[size_t(laid.sprite)];
    const Shape& shape = *spriteShapes_[size_t(laid.sprite)];
    const quint32 strength = laid.strength;
    const QPoint at = laid.at;
    const uchar* spriteBits = sprite.constBits();
    const qsizetype spriteLine = sprite.bytesPerLine();
    bool touched = false;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        // Only the row's coloured pixels: the clear ones would change nothing.
        const auto [first, last] = shape.rows[size_t(y - at.y())];
        const int left = std::max(box.left(), at.x() + first);
        const int width = std::min(box.right(), at.x() + last) - left + 1;
        if (width <= 0)
            continue;
        // Where the sprites above already hide the whole row, it is not looked at.
        quint64* opaque = opaque_.data() + size_t(y - top) * size_t(wordsWide_);
        const int x = left - area_.left();
        if (allOpaque(opaque, x, width))
            continue;
        const auto* from = reinterpret_cast<const quint32*>(spriteBits + (y - at.y()) * spriteLine) + (left - at.x());
        auto* to = reinterpret_cast<quint32*>(bits_ + (y - area_.top()) * line_) + x;
        layRow(to, from, width, strength, opaque, x);
        touched = true;
    }
    return touched ? box : QRect();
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
        std::fill(opaque_.begin(), opaque_.end(), 0);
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
