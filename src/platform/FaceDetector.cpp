#include "platform/FaceDetector.h"

#include <QFile>
#include <array>
#include <cmath>
#include <mutex>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

namespace {

const char* const cascadePaths[] = {
    "/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml",
    "/usr/share/opencv/haarcascades/haarcascade_frontalface_default.xml",
};

// A cascade keeps scratch state while it runs, so each thread gets its own.
cv::CascadeClassifier* cascade()
{
    thread_local cv::CascadeClassifier classifier;
    thread_local bool tried = false;
    if (!tried) {
        tried = true;
        for (const char* path : cascadePaths)
            if (QFile::exists(QString::fromLatin1(path)) && classifier.load(path))
                break;
    }
    return classifier.empty() ? nullptr : &classifier;
}

cv::Mat grey(const QImage& picture)
{
    const QImage eight = picture.convertToFormat(QImage::Format_Grayscale8);
    cv::Mat view(eight.height(), eight.width(), CV_8UC1, const_cast<uchar*>(eight.constBits()), size_t(eight.bytesPerLine()));
    return view.clone();
}

// Which of the 59 uniform-pattern bins an 8-bit pattern falls in (58 = not uniform).
const std::array<int, 256>& uniformBins()
{
    static const std::array<int, 256> bins = [] {
        std::array<int, 256> table {};
        int next = 0;
        for (int code = 0; code < 256; ++code) {
            int changes = 0;
            for (int bit = 0; bit < 8; ++bit)
                changes += ((code >> bit) & 1) != ((code >> ((bit + 1) % 8)) & 1);
            table[size_t(code)] = changes <= 2 ? next++ : 58;
        }
        return table;
    }();
    return bins;
}

// The grid and size the face is printed at: a 4 by 4 grid of 59-bin histograms.
constexpr int faceSide = 64;
// The face's share of the cut-out it is printed from (a cut-out leaves a quarter
// of the face's size as room on every side).
constexpr double faceShare = 1.0 / 1.5;
constexpr int gridCells = 4;
constexpr int bins = 59;

} // namespace

std::vector<FaceDetector::Detection> FaceDetector::detect(const QImage& picture)
{
    std::vector<Detection> found;
    cv::CascadeClassifier* classifier = cascade();
    if (!classifier || picture.isNull())
        return found;
    cv::Mat image = grey(picture);
    cv::equalizeHist(image, image);
    std::vector<cv::Rect> faces;
    std::vector<int> levels;
    std::vector<double> weights;
    classifier->detectMultiScale(image, faces, levels, weights, 1.1, 3, 0, cv::Size(24, 24), cv::Size(), true);
    for (size_t i = 0; i < faces.size(); ++i) {
        const cv::Rect& r = faces[i];
        const double weight = i < weights.size() ? weights[i] : 0.0;
        // The final stage's sum: a face the cascade passes easily scores high.
        const double confidence = 1.0 / (1.0 + std::exp(-weight));
        found.push_back({QRectF(double(r.x) / image.cols, double(r.y) / image.rows, double(r.width) / image.cols,
                                double(r.height) / image.rows),
                         confidence});
    }
    return found;
}

std::vector<float> FaceDetector::print(const QImage& face)
{
    if (face.isNull())
        return {};
    cv::Mat image = grey(face);
    // Only the face itself: the room around it shows hair, collars and background.
    const int marginX = int(image.cols * (1.0 - faceShare) / 2), marginY = int(image.rows * (1.0 - faceShare) / 2);
    image = image(cv::Rect(marginX, marginY, image.cols - 2 * marginX, image.rows - 2 * marginY)).clone();
    cv::resize(image, image, cv::Size(faceSide + 2, faceSide + 2), 0, 0, cv::INTER_AREA);
    cv::equalizeHist(image, image);
    std::vector<float> histogram(size_t(gridCells * gridCells * bins), 0.0f);
    const std::array<int, 256>& table = uniformBins();
    const int cell = faceSide / gridCells;
    for (int y = 1; y <= faceSide; ++y) {
        for (int x = 1; x <= faceSide; ++x) {
            const uchar centre = image.at<uchar>(y, x);
            static const int dx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
            static const int dy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
            int code = 0;
            for (int k = 0; k < 8; ++k)
                code |= (image.at<uchar>(y + dy[k], x + dx[k]) >= centre ? 1 : 0) << k;
            const int cellIndex = ((y - 1) / cell) * gridCells + (x - 1) / cell;
            histogram[size_t(cellIndex * bins + table[size_t(code)])] += 1.0f;
        }
    }
    // Square roots tame the few bins that dominate every face (flat skin).
    double sum = 0;
    for (float& value : histogram) {
        value = std::sqrt(value);
        sum += double(value) * value;
    }
    if (sum > 0)
        for (float& value : histogram)
            value = float(value / std::sqrt(sum));
    return histogram;
}
