#pragma once

#include <QImage>
#include <QPointF>

// Drawn faces that the frontal-face cascade takes for faces: one identity is a
// set of proportions and colours, drawn at any size and place.
namespace FaceFixtures {

struct Identity {
    double faceWidth = 0.3;    // half-width of the head, as a fraction of the face's box
    double eyeSpacing = 0.12;  // from the centre line to each eye
    double eyeHeight = 0.43;
    double mouthWidth = 0.09;
    double browTilt = 0;       // fraction of the box the brows' inner ends drop
    double noseLength = 0.025;
    int skin = 0;              // 0 light ... 3 dark
    int hair = 0;              // 0 dark, 1 fair, 2 bald
    bool glasses = false;
};

Identity identity(int which); // a few clearly different people

// Draws the face centred at `centre` in a box of `side` pixels; `light` scales
// the brightness of the whole face (1 = as drawn).
void draw(QImage& picture, const Identity& who, QPointF centre, double side, double light = 1.0);
// A grey picture of the given size with the face drawn on it.
QImage picture(const Identity& who, QSize size, QPointF centre, double side, double light = 1.0);

} // namespace FaceFixtures
