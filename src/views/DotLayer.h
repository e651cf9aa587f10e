#pragma once

#include <QImage>
#include <QRect>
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
    // The layer in blocks of block × block pixels, each marked once found
    // wholly opaque: a sprite wholly over marked blocks is hidden.
    static constexpr int block = 4;
    bool coveredOver(const QRect& box) const; // `box` in the layer's own pixels
    void noteCovered(const QRect& box);
    QImage pixels_; // transparent outside a layer's lifetime
    uchar* bits_ = nullptr;
    qsizetype line_ = 0;
    QRect area_;
    QRect used_;
    std::vector<uchar> covered_;
    int blocksWide_ = 0;
};
