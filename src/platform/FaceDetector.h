#pragma once

#include <QImage>
#include <QRectF>
#include <vector>

// Face rectangles through OpenCV's frontal-face cascade (from opencv-data), and
// the face print we make ourselves: local binary pattern histograms of the grey
// face, as float32 values scaled to length 1.
namespace FaceDetector {

struct Detection {
    QRectF box;        // fractions of the picture, origin at the top left
    double confidence; // 0 to 1, from the cascade's final stage weight
};

// The faces in the picture, in the detector's order; empty when the cascade
// cannot be loaded. Safe from several threads at once.
std::vector<Detection> detect(const QImage& picture);
// The print of a face picture (a cut-out around the face); empty for a null picture.
std::vector<float> print(const QImage& face);

} // namespace FaceDetector
