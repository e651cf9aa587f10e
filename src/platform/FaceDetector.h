#pragma once

#include <QImage>
#include <QRectF>
#include <vector>

// Face rectangles through dlib's HOG frontal-face detector (built into the
// library), and the face print we make ourselves: the face is aligned on dlib's
// 68 landmarks (libdlib-data's model), then described by local binary pattern
// histograms of its grey picture, as float32 values scaled to length 1.
namespace FaceDetector {

struct Detection {
    QRectF box;        // fractions of the picture, origin at the top left
    double confidence; // above 0.6 for every face the detector reports, nearer 1 the surer it is
};

// The faces in the picture, surest first. Faces from about 48 pixels wide are
// found. Safe from several threads at once.
std::vector<Detection> detect(const QImage& picture);
// The print of a face picture (a cut-out around the face, the face in its middle
// two thirds); empty for a null picture. Without the landmark model the face is
// printed unaligned.
std::vector<float> print(const QImage& face);
// Lets the landmark model go once no face is left to print: it is loaded again
// for the next. Never waits: a face being printed lets it go when it is done.
void release();
// True while the landmark model is in memory.
bool holdsModel();

} // namespace FaceDetector
