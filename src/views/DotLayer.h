#pragma once

#include <QImage>
#include <QRect>
#include <unordered_map>
#include <vector>

class QPainter;

// A crowded map draws tens of thousands of small sprites a paint, most of
// them under others. Drawn one by one, each pays the painter's whole setup;
// here they are laid front to back into one picture, each only where the
// sprites above it left a pixel not yet opaque, and the picture goes onto the
// painter at once. A sprite laid under what is there makes the same
// picture as the same sprite painted over it in the other order.
class DotLayer {
public:
    // Starts an empty layer over `area`, in the painter's device pixels.
    void begin(const QRect& area);
    // Lays `sprite` (premultiplied) at `at`, its top left corner, under
    // everything laid so far, at `opacity`.
    void layUnder(const QImage& sprite, QPoint at, double opacity);
    // Draws the layer onto `painter`, whose transform must be the identity, and empties it.
    void end(QPainter* painter);

private:
    // A sprite to lay, noted by layUnder() and laid by end().
    struct Laid {
        QRect box; // device pixels, inside the area
        QPoint at;
        int sprite; // in sprites_
        quint32 strength; // the opacity in 255ths
    };
    // The layer is laid and drawn a band of rows at a time: the band's
    // picture stays in the processor's cache while thousands of sprites go
    // into it, where laid straight into a picture of the whole view nearly
    // every row of every sprite was a trip to memory. A band is also as
    // many rows as the raster engine draws on this thread: it shares a copy
    // of more rows than that out to helper threads and waits for them, which
    // on a busy machine costs the window far more than the copy itself.
    static constexpr int band = 64;
    // Beside the band's rows, a bit per pixel, set once the pixel is opaque:
    // a row of a sprite wholly over set bits is hidden and not looked at. Most
    // rows of a crowded map's sprites are, and a word or two of bits says so
    // where the pixels themselves took a look at every one of them.
    std::vector<quint64> opaque_;
    int wordsWide_ = 0;
    struct Shape {
        QRect box;
        std::vector<std::pair<short, short>> rows;
    };
    const Shape& shapeOf(const QImage& sprite);
    // Lays the part of `laid` in the rows `top` to `bottom` (the band's);
    // returns the box it touched.
    QRect lay(const Laid& laid, int top, int bottom);
    QImage pixels_; // transparent outside a layer's lifetime
    uchar* bits_ = nullptr;
    qsizetype line_ = 0;
    QRect area_;
    std::vector<QImage> sprites_; // kept until end(): a sprite handed in may be a passing copy
    std::vector<const Shape*> spriteShapes_; // beside sprites_
    // The shapes of the sprites seen lately, by their pictures' keys: a map's
    // dots share a few dozen plain sprites, and a picture dot keeps its own.
    std::unordered_map<qint64, Shape> shapes_;
    std::vector<Laid> laid_;      // in the order laid, front first
    std::vector<int> bandFirst_;  // where each band's list starts in inBand_
    std::vector<int> inBand_;     // every band's sprites, front first, as indices into laid_
};
