#include "platform/FaceDetector.h"

#include "platform/MemoryUse.h"

#include <QFile>
#include <QLoggingCategory>
#include <array>
#include <cmath>
#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/image_transforms.h>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <opencv2/imgproc.hpp>

Q_LOGGING_CATEGORY(faceLog, "com.varnok.tresk.faces")

namespace {

using GreyImage = dlib::array2d<unsigned char>;

const char* const landmarkModelPaths[] = {
    "/usr/share/dlib/shape_predictor_68_face_landmarks.dat",
};

// The detector is built from compressed data compiled into the library, never
// read from disk; unpacking that takes about half a second, so it is done once.
// Each search scans with its own copy, which keeps the picture's feature pyramid
// (some 20 MB at the largest size scanned): the copy, and the pyramid with it,
// goes when the search is done instead of staying with the reading thread.
dlib::frontal_face_detector scanner()
{
    static const dlib::frontal_face_detector unpacked = dlib::get_frontal_face_detector();
    return unpacked;
}

// The landmark model is large (about 80 MB in memory) and only read while
// fitting, so every thread shares the one copy. It is loaded on first use and
// kept until release(); a face being printed holds on to it until it is done.
struct LandmarkModel {
    std::mutex mutex;
    std::shared_ptr<const dlib::shape_predictor> model;
    bool missing = false; // no readable model: faces are printed unaligned
};

LandmarkModel& shared()
{
    static LandmarkModel one;
    return one;
}

std::shared_ptr<const dlib::shape_predictor> load()
{
    for (const char* path : landmarkModelPaths) {
        if (!QFile::exists(QString::fromLatin1(path)))
            continue;
        try {
            auto model = std::make_unique<dlib::shape_predictor>();
            dlib::deserialize(path) >> *model;
            // The model is many small pieces the heap would keep once freed.
            return std::shared_ptr<const dlib::shape_predictor>(model.release(), [](const dlib::shape_predictor* gone) {
                delete gone;
                MemoryUse::giveBackFreed();
            });
        } catch (const std::exception& error) {
            qCWarning(faceLog) << "cannot read the face landmark model" << path << error.what();
        }
    }
    qCWarning(faceLog) << "no face landmark model: face prints are made without alignment";
    return nullptr;
}

std::shared_ptr<const dlib::shape_predictor> landmarkModel()
{
    LandmarkModel& one = shared();
    const std::lock_guard lock(one.mutex);
    if (!one.model && !one.missing) {
        one.model = load();
        one.missing = !one.model;
    }
    return one.model;
}

GreyImage toDlib(const QImage& picture)
{
    const QImage eight = picture.convertToFormat(QImage::Format_Grayscale8);
    GreyImage image(eight.height(), eight.width());
    for (int y = 0; y < eight.height(); ++y)
        std::memcpy(&image[y][0], eight.constScanLine(y), size_t(eight.width()));
    return image;
}

cv::Mat toCv(const GreyImage& image)
{
    cv::Mat out(int(image.nr()), int(image.nc()), CV_8UC1);
    for (long y = 0; y < image.nr(); ++y)
        std::memcpy(out.ptr(int(y)), &image[y][0], size_t(image.nc()));
    return out;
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
// The detector finds faces from about 80 pixels up; pictures are enlarged so
// faces of 48 pixels reach that, up to this many pixels on the longer side.
constexpr double largestEnlargement = 80.0 / 48.0;
constexpr int largestScannedSide = 2000;

// The face alone, eyes level and at fixed places: the same face turned or tilted
// a little then gives nearly the same picture. None without the landmark model.
std::optional<cv::Mat> aligned(const GreyImage& cutOut, const dlib::rectangle& face)
{
    const std::shared_ptr<const dlib::shape_predictor> model = landmarkModel();
    if (!model)
        return std::nullopt;
    const dlib::full_object_detection shape = (*model)(cutOut, face);
    if (shape.num_parts() != 68)
        return std::nullopt;
    GreyImage chip;
    dlib::extract_image_chip(cutOut, dlib::get_face_chip_details(shape, faceSide + 2, 0.0), chip);
    return toCv(chip);
}

cv::Mat unaligned(const cv::Mat& cutOut)
{
    const int marginX = int(cutOut.cols * (1.0 - faceShare) / 2), marginY = int(cutOut.rows * (1.0 - faceShare) / 2);
    cv::Mat face = cutOut(cv::Rect(marginX, marginY, cutOut.cols - 2 * marginX, cutOut.rows - 2 * marginY)).clone();
    cv::resize(face, face, cv::Size(faceSide + 2, faceSide + 2), 0, 0, cv::INTER_AREA);
    return face;
}

std::vector<float> patternHistogram(cv::Mat image)
{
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

// The picture as the detector scans it: enlarged so that smaller faces fill its
// window. The enlarged colour copy is let go here, before the detector builds
// its feature pyramid, so a reading thread never holds both at once.
GreyImage scannedGrey(const QImage& picture)
{
    const int longer = std::max(picture.width(), picture.height());
    const double scale = std::clamp(double(largestScannedSide) / longer, 1.0, largestEnlargement);
    if (scale <= 1.0)
        return toDlib(picture);
    return toDlib(picture.scaled(int(picture.width() * scale), int(picture.height() * scale), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// The detector's scores run from its threshold 0 upwards; as confidences they
// start at 0.6, the least a kept face needs to beat, and approach 1.
double confidenceOf(double score) { return 1.0 - 0.4 * std::exp(-score); }

} // namespace


std::vector<FaceDetector::Detection> FaceDetector::detect(const QImage& picture)
{
    std::vector<Detection> found;
    if (picture.isNull())
        return found;
    const GreyImage image = scannedGrey(picture);
    std::vector<dlib::rect_detection> faces;
    try {
        scanner()(image, faces, 0.0);
    } catch (const std::exception& error) {
        qCWarning(faceLog) << "face detection failed" << error.what();
        return found;
    }
    const double W = double(image.nc()), H = double(image.nr());
    for (const dlib::rect_detection& face : faces) {
        // Boxes may reach past the picture's edge; a face is only what it shows.
        const dlib::rectangle r = face.rect.intersect(dlib::rectangle(0, 0, image.nc() - 1, image.nr() - 1));
        if (r.is_empty())
            continue;
        found.push_back({QRectF(r.left() / W, r.top() / H, double(r.width()) / W, double(r.height()) / H),
                         confidenceOf(face.detection_confidence)});
    }
    return found;
}

std::vector<float> FaceDetector::print(const QImage& face)
{
    if (face.isNull() || face.width() < 8 || face.height() < 8)
        return {};
    const GreyImage cutOut = toDlib(face);
    const long marginX = long(face.width() * (1.0 - faceShare) / 2), marginY = long(face.height() * (1.0 - faceShare) / 2);
    const dlib::rectangle box(marginX, marginY, face.width() - 1 - marginX, face.height() - 1 - marginY);
    std::optional<cv::Mat> chip;
    try {
        chip = aligned(cutOut, box);
    } catch (const std::exception& error) {
        qCWarning(faceLog) << "face alignment failed" << error.what();
    }
    return patternHistogram(chip ? *chip : unaligned(grey(face)));
}

void FaceDetector::release()
{
    std::shared_ptr<const dlib::shape_predictor> held;
    {
        LandmarkModel& one = shared();
        const std::lock_guard lock(one.mutex);
        held = std::move(one.model);
        one.missing = false;
    }
    // Freed here unless a face is being printed: then when that print is done.
}

bool FaceDetector::holdsModel()
{
    LandmarkModel& one = shared();
    const std::lock_guard lock(one.mutex);
    return one.model != nullptr;
}
