/*
 * Text recognition and classification share one process-wide gate. A request first waits a bounded
 * time for a turn in the first lane; on failure, a missed turn or a stalled lane it goes on to the
 * second lane, where accurate text gets a second try at the fast level. Failures are counted per
 * request type across different pictures, and long streaks set flags that steer later requests
 * until resetVisionFlags. Text pictures pass a cheap contrast test before they reach the gate. The
 * request returned may be another object than the one given, so results must be read from the
 * returned one.
 */
#include "core/Clock.h"
#include "platform/TextRecognizer.h"
#include "reading/Analyzer.h"

#include <QLoggingCategory>
#include <QPainter>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>

Q_LOGGING_CATEGORY(logVision, "com.varnok.tresk.vision")

namespace {

// A recognition that hangs must not hold every reading thread: nobody waits
// longer than this for a turn of the first lane.
constexpr qint64 kTurnWaitMs = 8000;
constexpr int kProcessorSlots = 3;
// Failures of one kind of request on this many different pictures in a row
// mean the engine is at fault, not the pictures.
constexpr int kFailuresInARow = 3;
// Text needs a few pixels of height and some contrast; anything less is never
// sent to recognition (the engine reports an error on such pictures).
constexpr int kSmallestTextSide = 8;
constexpr int kLeastContrast = 12;

const QStringList& preferredLanguages()
{
    static const QStringList languages {QStringLiteral("en-US"), QStringLiteral("en-GB"), QStringLiteral("ar-SA"), QStringLiteral("ars-SA")};
    return languages;
}

// A counting lane: `size` requests inside at once. The first lane's wait is
// measured on the shared clock so that it can be tested on a fake one; that
// wait wakes on a release or every 10 ms.
class Lane {
public:
    explicit Lane(int size)
        : free_(size)
    {
    }

    // Without a limit this blocks until a place is free. With one it returns false after the
    // deadline, but a free place is taken even when the deadline has passed, because the count is
    // looked at first. The loop checks the count again after each wake, since another thread may
    // have taken the place meanwhile.
    bool take(std::optional<qint64> waitMs)
    {
        const qint64 deadline = waitMs ? Clock::shared().elapsedMs() + *waitMs : 0;
        std::unique_lock lock(mutex_);
        while (free_ == 0) {
            if (!waitMs) {
                freed_.wait(lock);
                continue;
            }
            if (Clock::shared().elapsedMs() >= deadline)
                return false;
            freed_.wait_for(lock, std::chrono::milliseconds(10));
        }
        --free_;
        return true;
    }

    void release()
    {
        {
            std::lock_guard lock(mutex_);
            ++free_;
        }
        // Notified after the lock is dropped, so the woken thread does not run straight into a
        // held mutex.
        freed_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable freed_;
    int free_;
};

// Holds one place in a lane and gives it back however the holder leaves, so an
// exception thrown by a recognition library never keeps later readers out.
class LaneSlot {
public:
    LaneSlot(Lane& lane, std::optional<qint64> waitMs)
        : lane_(lane.take(waitMs) ? &lane : nullptr)
    {
    }
    ~LaneSlot()
    {
        // A slot that timed out holds nothing. Releasing anyway would add a place the lane was
        // never given.
        if (lane_)
            lane_->release();
    }
    // A copy would give the same place back twice.
    LaneSlot(const LaneSlot&) = delete;
    LaneSlot& operator=(const LaneSlot&) = delete;
    explicit operator bool() const { return lane_ != nullptr; }

private:
    Lane* lane_;
};

// Per kind of request: how many different pictures in a row it failed on.
class FailureStreaks {
public:
    // True when this failure is the engine's rather than the picture's.
    bool failed(const VisionRequest& request, const QImage& picture)
    {
        // The request itself reported that the engine would not start, so no streak is needed and
        // the count stays as it is.
        if (request.engineFailed)
            return true;
        const size_t key = contentKey(picture);
        std::lock_guard lock(mutex_);
        Streak& streak = streaks_[request.type()];
        // Only the last failing picture's key is kept. Failures on A, A, B, C give counts 1, 1, 2,
        // 3, and the last one blames the engine. The test for zero lets a first null picture
        // count, whose key 0 equals the initial lastPicture.
        if (streak.count == 0 || streak.lastPicture != key) {
            ++streak.count;
            streak.lastPicture = key;
        }
        return streak.count >= kFailuresInARow;
    }

    void succeeded(const VisionRequest& request)
    {
        std::lock_guard lock(mutex_);
        // One success ends the streak for its own type only; other types keep theirs.
        streaks_[request.type()] = {};
    }

    void reset()
    {
        std::lock_guard lock(mutex_);
        streaks_.clear();
    }

private:
    struct Streak {
        int count = 0;
        size_t lastPicture = 0;
    };

    // The same picture read again (a copy, or a retry) must not count twice.
    static size_t contentKey(const QImage& picture)
    {
        if (picture.isNull())
            return 0;
        const QByteArrayView pixels(reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes());
        // Width and height are mixed in so that equal bytes in another shape give another key.
        return qHashMulti(0, picture.width(), picture.height(), qHash(pixels));
    }
    std::mutex mutex_;
    std::map<VisionRequest::Type, Streak> streaks_;
};

// The state shared by all reading threads. The flags are atomic because they are read and set
// outside any lock. At least one place is kept in the first lane, as a lane of none would let
// nobody in.
struct Gate {
    // There is no separate accelerator here: the first lane runs on the
    // processor too, so it admits as many requests as there are cores.
    Lane firstLane {qMax(1, QThread::idealThreadCount())};
    Lane processorLane {kProcessorSlots};
    FailureStreaks streaks;

    std::atomic<bool> neuralEngineStalled {false};
    std::atomic<bool> accurateTextFailed {false};
    std::atomic<bool> readerFailed {false};
    std::atomic<bool> readerWorks {false};
};

Gate& gate()
{
    static Gate shared;
    return shared;
}

bool isText(const VisionRequest& request) { return request.type() == VisionRequest::Type::textRecognition; }

// Runs the request; an exception from a recognition library is this
// picture's failure, never the caller's.
bool performSafely(VisionRequest& request, const QImage& picture)
{
    try {
        return request.perform(picture);
    } catch (const std::exception& error) {
        qCWarning(logVision) << "recognition failed with an exception:" << error.what();
    } catch (...) {
        qCWarning(logVision) << "recognition failed with an unknown exception";
    }
    return false;
}

void succeeded(Gate& g, const VisionRequest& request)
{
    if (isText(request))
        g.readerWorks = true;
    g.streaks.succeeded(request);
}

void setFast(VisionRequest& request)
{
    // The type check must come before the cast, which is unchecked; other requests pass through
    // untouched.
    if (isText(request))
        static_cast<TextRecognitionRequest&>(request).recognitionLevel = TextRecognitionRequest::Level::fast;
}

bool isAccurateText(const VisionRequest& request)
{
    return isText(request)
        && static_cast<const TextRecognitionRequest&>(request).recognitionLevel == TextRecognitionRequest::Level::accurate;
}

// The last resort, so it waits for a place without a limit. Accurate text gets two attempts, the
// second at the fast level; everything else gets one. A failed request is returned too, with no
// mark of its own that this lane gave up.
std::shared_ptr<VisionRequest> processorLane(const std::shared_ptr<VisionRequest>& given, const QImage& picture, bool accurateFailedHere)
{
    Gate& g = gate();
    const LaneSlot slot(g.processorLane, std::nullopt);
    // Works on a blank copy so the caller's request is left as the first lane left it; when no
    // copy can be made, the given one is run again.
    std::shared_ptr<VisionRequest> request = Analyzer::fresh(*given);
    if (!request)
        request = given;
    // This picture already failed at the accurate level on the first lane.
    if (accurateFailedHere)
        setFast(*request);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Set on each attempt, because the retry may run on a new object and fresh does not carry
        // this setting over.
        request->usesCPUOnly = true;
        if (performSafely(*request, picture)) {
            succeeded(g, *request);
            return request;
        }
        if (!isAccurateText(*request))
            break;
        // Must come before the call to fresh below, which reads this flag to choose the level.
        if (g.streaks.failed(*request, picture))
            g.accurateTextFailed = true;
        if (attempt == 0) {
            if (std::shared_ptr<VisionRequest> again = Analyzer::fresh(*request))
                request = again;
            setFast(*request);
        }
    }
    // Reached after a failure at the fast level. A picture that already failed at the accurate
    // level has the same key and is not counted again, so it takes three different pictures, or an
    // engine that will not start, to set the flag.
    if (isText(*request) && g.streaks.failed(*request, picture))
        g.readerFailed = true;
    return request;
}

} // namespace

std::shared_ptr<VisionRequest> Analyzer::runVision(const std::shared_ptr<VisionRequest>& request, const QImage& picture)
{
    if (!request)
        return request;
    Gate& g = gate();
    bool accurateFailedHere = false;
    if (!g.neuralEngineStalled) {
        // The turn ends with this block, before the second lane is entered, so a request never
        // holds a place in both lanes.
        const LaneSlot turn(g.firstLane, kTurnWaitMs);
        if (!turn) {
            g.neuralEngineStalled = true;
        } else {
            const qint64 started = Clock::shared().elapsedMs();
            if (performSafely(*request, picture)) {
                succeeded(g, *request);
                // The picture is still good, but a run of more than 8000 ms shows the lane is too
                // slow, so later requests skip it. The time spent waiting for the turn is not
                // included.
                if (Clock::shared().elapsedMs() - started > kTurnWaitMs)
                    g.neuralEngineStalled = true;
                return request;
            }
            const bool engineAtFault = g.streaks.failed(*request, picture);
            if (isText(*request)) {
                accurateFailedHere = true;
                if (engineAtFault)
                    g.accurateTextFailed = true;
            } else if (engineAtFault) {
                // This closes the first lane to text requests as well. A text failure only lowers
                // the level, so the lane stays open for other types.
                g.neuralEngineStalled = true;
            }
        }
    }
    return processorLane(request, picture, accurateFailedHere);
}

// Copies the settings but not the results. Languages are chosen anew from what the engine supports
// now, and accurate becomes fast once accurate text has been given up. Null when the request
// cannot make a blank.
std::shared_ptr<VisionRequest> Analyzer::fresh(const VisionRequest& like)
{
    std::shared_ptr<VisionRequest> made = like.makeBlank();
    if (!made || !isText(like) || !isText(*made))
        return made;
    const auto& given = static_cast<const TextRecognitionRequest&>(like);
    auto* text = static_cast<TextRecognitionRequest*>(made.get());
    text->recognitionLevel = gate().accurateTextFailed ? TextRecognitionRequest::Level::fast : given.recognitionLevel;
    text->usesLanguageCorrection = given.usesLanguageCorrection;
    text->revision = given.revision;
    text->recognitionLanguages = readingLanguages(*text);
    return made;
}

QStringList Analyzer::readingLanguages(const TextRecognitionRequest& request)
{
    const std::optional<QStringList> supported = request.supportedRecognitionLanguages();
    QStringList chosen;
    if (supported) {
        // Walks the preferred list, so the result keeps its order whatever order the engine
        // reports.
        for (const QString& language : preferredLanguages()) {
            if (supported->contains(language))
                chosen << language;
        }
    }
    return chosen.isEmpty() ? request.recognitionLanguages : chosen;
}

bool Analyzer::mayHoldText(const QImage& picture)
{
    if (picture.isNull() || qMin(picture.width(), picture.height()) < kSmallestTextSide)
        return false;
    QImage grey = picture;
    if (grey.hasAlphaChannel()) {
        // What shows through transparent parts is the viewer's background: white.
        grey = QImage(picture.size(), QImage::Format_RGB32);
        grey.fill(Qt::white);
        // The painter is a temporary that ends with this statement; it must be finished before the
        // image is converted.
        QPainter(&grey).drawImage(0, 0, picture);
    }
    grey = grey.convertToFormat(QImage::Format_Grayscale8);
    int darkest = 255;
    int lightest = 0;
    for (int y = 0; y < grey.height(); ++y) {
        // Fetched row by row because rows may be padded at the end; each pixel is one byte here.
        const uchar* line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            darkest = qMin(darkest, int(line[x]));
            lightest = qMax(lightest, int(line[x]));
        }
        // The range covers all rows so far, and most pictures with text stop early. Greys from 200
        // to 211 differ by 11 and go on; a 212 makes it 12 and ends the search.
        if (lightest - darkest >= kLeastContrast)
            return true;
    }
    return false;
}

// An empty list may mean a picture without text or a failed recognition; callers cannot tell them
// apart here.
QStringList Analyzer::recogniseText(const QImage& picture, bool careful)
{
    if (!mayHoldText(picture))
        return {};
    auto request = std::make_shared<TextRecognitionRequest>();
    request->recognitionLevel = accurateTextFailed() ? TextRecognitionRequest::Level::fast : TextRecognitionRequest::Level::accurate;
    request->usesLanguageCorrection = careful;
    request->recognitionLanguages = readingLanguages(*request);
    std::shared_ptr<VisionRequest> done = runVision(request, picture);
    if (!done || !isText(*done))
        return {};
    return static_cast<TextRecognitionRequest&>(*done).results;
}

bool Analyzer::startTextEngine()
{
    TextRecognitionRequest request;
    // Starts the engine with the languages a default request would read, so that the first reading
    // asks for the same set.
    return TextRecognizer::start(TextRecognitionRequest::engineLanguages(readingLanguages(request)));
}

bool Analyzer::neuralEngineStalled() { return gate().neuralEngineStalled; }
bool Analyzer::accurateTextFailed() { return gate().accurateTextFailed; }
bool Analyzer::readerFailed() { return gate().readerFailed; }
bool Analyzer::readerWorks() { return gate().readerWorks; }
// A single text success since the last reset outweighs later failures.
bool Analyzer::readerIsBroken() { return readerFailed() && !readerWorks(); }
// Must stay the same expression as the size given to the first lane in Gate.
int Analyzer::firstLaneSize() { return qMax(1, QThread::idealThreadCount()); }

void Analyzer::resetVisionFlags()
{
    Gate& g = gate();
    g.neuralEngineStalled = false;
    g.accurateTextFailed = false;
    g.readerFailed = false;
    g.readerWorks = false;
    // The lanes are left alone, since requests still inside will give their places back.
    g.streaks.reset();
}

// ---- The standard requests ----------------------------------------------

QStringList TextRecognitionRequest::engineLanguages(const QStringList& languages)
{
    QStringList codes;
    for (const QString& language : languages) {
        const QString code = language.startsWith(QLatin1String("en")) ? QStringLiteral("eng")
            : language.startsWith(QLatin1String("ar"))                 ? QStringLiteral("ara")
                                                                        : QString();
        if (!code.isEmpty() && !codes.contains(code))
            codes << code;
    }
    const QStringList installed = TextRecognizer::installedLanguages();
    codes.removeIf([&installed](const QString& code) { return !installed.contains(code); });
    if (codes.isEmpty())
        codes = installed.mid(0, 1);
    return codes;
}

bool TextRecognitionRequest::perform(const QImage& picture)
{
    // A request can be run more than once, so what an earlier run left must go first.
    results.clear();
    engineFailed = false;
    const QStringList codes = engineLanguages(recognitionLanguages);
    if (!TextRecognizer::start(codes)) {
        engineFailed = true;
        return false;
    }
    const auto level = recognitionLevel == Level::fast ? TextRecognizer::Level::fast : TextRecognizer::Level::accurate;
    std::optional<QStringList> lines = TextRecognizer::recognise(picture, level, usesLanguageCorrection, codes);
    // No value is a failure on this picture, while an empty list is a success that found no text.
    if (!lines)
        return false;
    results = *lines;
    return true;
}

std::optional<QStringList> TextRecognitionRequest::supportedRecognitionLanguages() const
{
    QStringList supported;
    const QStringList installed = TextRecognizer::installedLanguages();
    if (installed.contains(QLatin1String("eng")))
        supported << QStringLiteral("en-US") << QStringLiteral("en-GB");
    if (installed.contains(QLatin1String("ara")))
        supported << QStringLiteral("ar-SA") << QStringLiteral("ars-SA");
    return supported;
}

// A failure here leaves engineFailed alone, so blame falls on the engine through the streak of
// different pictures.
bool ClassificationRequest::perform(const QImage& picture)
{
    results.clear();
    std::optional<std::vector<ImageClassifier::Classification>> found = ImageClassifier::shared().classify(picture);
    if (!found)
        return false;
    results = std::move(*found);
    return true;
}
