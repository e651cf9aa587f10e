// Face detection on real photos: dlib's HOG detector, which reading uses, against
// the OpenCV frontal-face cascade it replaced, on the same pictures (portraits
// of one face each, and pictures that show nobody), each at most 1400 pixels as
// reading sees them. Besides the speed, each run counts the faces that reading
// would keep (48 pixels wide or more, confidence above 0.6): on the pictures
// without a person every one is a false positive.
#include "platform/FaceDetector.h"
#include "reading/Analyzer.h"
#include "reading/People.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cmath>
#include <functional>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

namespace {

const QString dlibExamples = QStringLiteral("/usr/share/doc/libdlib19.1/examples");
const QString skimageData = QStringLiteral("/usr/lib/python3/dist-packages/skimage/data");

// A path for which Analyzer::thumbnail gives nothing is dropped without a message, so the result
// can be shorter than the list and may even be empty. The "pictures" counter in run() shows how
// many were really measured.
std::vector<QImage> load(const QStringList& paths)
{
    std::vector<QImage> pictures;
    for (const QString& path : paths)
        if (const std::optional<QImage> picture = Analyzer::thumbnail(path, 1400))
            pictures.push_back(*picture);
    return pictures;
}

// The static is filled on the first call and kept, so both detectors get the very same decoded
// pictures, and the decoding is paid once.
const std::vector<QImage>& portraits()
{
    static const std::vector<QImage> pictures = [] {
        QStringList paths;
        QDirIterator it(dlibExamples + QStringLiteral("/johns"), {QStringLiteral("*.jpg")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next();
        paths << skimageData + QStringLiteral("/astronaut.png") << dlibExamples + QStringLiteral("/faces/Tom_Cruise_avp_2014_4.jpg");
        return load(paths);
    }();
    return pictures;
}

const std::vector<QImage>& nobody()
{
    static const std::vector<QImage> pictures = [] {
        QStringList paths {dlibExamples + QStringLiteral("/faces/dogs.jpg"), dlibExamples + QStringLiteral("/mmod_cars_test_image.jpg"),
                           dlibExamples + QStringLiteral("/mmod_cars_test_image2.jpg")};
        // Sixteen frames, 100 to 250 in steps of ten; the number is padded to six digits, so 100
        // names frame_000100.jpg.
        for (int frame = 100; frame <= 250; frame += 10)
            paths << dlibExamples + QStringLiteral("/video_frames/frame_%1.jpg").arg(frame, 6, 10, QLatin1Char('0'));
        // Whatever else lies in the folder joins the set, and any face kept in it counts as false.
        // The astronaut must stay out because portraits() already holds her as a true face.
        for (const QString& name : QDir(skimageData).entryList({QStringLiteral("*.png"), QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
            if (name != QLatin1String("astronaut.png") && name != QLatin1String("camera.png"))
                paths << skimageData + QLatin1Char('/') + name;
        std::vector<QImage> all = load(paths);
        // Tiny test patterns (a few pixels) are no photos.
        std::erase_if(all, [](const QImage& p) { return std::min(p.width(), p.height()) < 64; });
        return all;
    }();
    return pictures;
}

using Detector = std::function<std::vector<FaceDetector::Detection>(const QImage&)>;

// The cascade as reading ran it before: equalised grey, scale step 1.1, three
// neighbours, faces from 24 pixels, the final stage's weight as confidence.
std::vector<FaceDetector::Detection> cascade(const QImage& picture)
{
    // One classifier per thread, loaded at that thread's first call. A failed load is remembered
    // as well: every later call on the thread then returns no faces.
    thread_local cv::CascadeClassifier classifier;
    thread_local bool loaded = classifier.load("/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml");
    std::vector<FaceDetector::Detection> found;
    if (!loaded)
        return found;
    const QImage eight = picture.convertToFormat(QImage::Format_Grayscale8);
    // Qt pads each row to a multiple of four bytes, so the row length is passed along: 1398 pixels
    // take 1400 bytes. The clone matters because the equalising below writes in place, and a
    // picture that was grey already may share its pixels with the caller's.
    cv::Mat image = cv::Mat(eight.height(), eight.width(), CV_8UC1, const_cast<uchar*>(eight.constBits()), size_t(eight.bytesPerLine())).clone();
    cv::equalizeHist(image, image);
    std::vector<cv::Rect> faces;
    std::vector<int> levels;
    std::vector<double> weights;
    // The closing true asks for the stage weights; without it there would be no confidence to work
    // out.
    classifier.detectMultiScale(image, faces, levels, weights, 1.1, 3, 0, cv::Size(24, 24), cv::Size(), true);
    for (size_t i = 0; i < faces.size(); ++i) {
        const cv::Rect& r = faces[i];
        // The logistic curve turns the weight into 0 to 1: weight 0, also used when none came
        // back, gives 0.5, and weight 1 gives about 0.73.
        const double weight = i < weights.size() ? weights[i] : 0.0;
        // Boxes are fractions of the picture, as kept() expects: x = 140 in a width of 1400
        // becomes 0.1.
        found.push_back({QRectF(double(r.x) / image.cols, double(r.y) / image.rows, double(r.width) / image.cols,
                                double(r.height) / image.rows),
                         1.0 / (1.0 + std::exp(-weight))});
    }
    return found;
}

// Scales the box's width back to pixels before testing it: 0.04 of 1400 is 56 pixels, 0.03 is only
// 42. Each face passing both tests adds one.
int kept(const Detector& detect, const QImage& picture)
{
    int count = 0;
    for (const FaceDetector::Detection& face : detect(picture))
        count += face.box.width() * picture.width() >= People::smallestFacePixels && face.confidence > People::leastConfidence;
    return count;
}

void run(benchmark::State& state, const Detector& detect, const std::vector<QImage>& pictures, const char* counter)
{
    int found = 0;
    int withFaces = 0;
    for (auto _ : state) {
        // Starting again at zero on each pass keeps the counters those of one pass, however many
        // iterations run.
        found = 0;
        withFaces = 0;
        for (const QImage& picture : pictures) {
            const int faces = kept(detect, picture);
            found += faces;
            withFaces += faces > 0;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(pictures.size()));
    state.counters["pictures"] = double(pictures.size());
    state.counters[counter] = found;
    state.counters["pictures_with_faces"] = withFaces;
}

// The pictures are an argument, so they are loaded before run() starts its timed loop.
void BM_DlibPortraits(benchmark::State& state) { run(state, &FaceDetector::detect, portraits(), "faces_found"); }
void BM_CascadePortraits(benchmark::State& state) { run(state, &cascade, portraits(), "faces_found"); }
void BM_DlibNobody(benchmark::State& state) { run(state, &FaceDetector::detect, nobody(), "false_faces"); }
void BM_CascadeNobody(benchmark::State& state) { run(state, &cascade, nobody(), "false_faces"); }

// With one iteration the reported time is that of the whole set, not of one picture.
BENCHMARK(BM_DlibPortraits)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CascadePortraits)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DlibNobody)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CascadeNobody)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
