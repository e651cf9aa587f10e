#include "core/Clock.h"
#include "platform/TextRecognizer.h"
#include "reading/Analyzer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// A recognition that hangs must not hold every reading thread: one request at a
// time may use the first lane, and nobody waits longer than this for it.
constexpr qint64 kTurnWaitMs = 8000;
constexpr int kProcessorSlots = 3;

const QStringList& preferredLanguages()
{
    static const QStringList languages {QStringLiteral("en-US"), QStringLiteral("en-GB"), QStringLiteral("ar-SA"), QStringLiteral("ars-SA")};
    return languages;
}

struct Gate {
    // The first lane's turn. The wait is measured on the shared clock so that it
    // can be tested on a fake one; the real wait wakes on release or every 10 ms.
    std::mutex turnMutex;
    std::condition_variable turnFreed;
    bool turnTaken = false;

    std::mutex slotMutex;
    std::condition_variable slotFreed;
    int slotsFree = kProcessorSlots;

    std::atomic<bool> neuralEngineStalled {false};
    std::atomic<bool> accurateTextFailed {false};
    std::atomic<bool> readerFailed {false};
    std::atomic<bool> readerWorks {false};

    bool takeTurn(qint64 waitMs)
    {
        const qint64 deadline = Clock::shared().elapsedMs() + waitMs;
        std::unique_lock lock(turnMutex);
        while (turnTaken) {
            if (Clock::shared().elapsedMs() >= deadline)
                return false;
            turnFreed.wait_for(lock, std::chrono::milliseconds(10));
        }
        turnTaken = true;
        return true;
    }

    void releaseTurn()
    {
        {
            std::lock_guard lock(turnMutex);
            turnTaken = false;
        }
        turnFreed.notify_one();
    }

    void takeSlot()
    {
        std::unique_lock lock(slotMutex);
        slotFreed.wait(lock, [this] { return slotsFree > 0; });
        --slotsFree;
    }

    void releaseSlot()
    {
        {
            std::lock_guard lock(slotMutex);
            ++slotsFree;
        }
        slotFreed.notify_one();
    }
};

Gate& gate()
{
    static Gate shared;
    return shared;
}

bool isText(const VisionRequest& request) { return request.type() == VisionRequest::Type::textRecognition; }

std::shared_ptr<VisionRequest> processorLane(const std::shared_ptr<VisionRequest>& given, const QImage& picture)
{
    Gate& g = gate();
    g.takeSlot();
    std::shared_ptr<VisionRequest> request = Analyzer::fresh(*given);
    if (!request)
        request = given;
    for (int attempt = 0; attempt < 2; ++attempt) {
        request->usesCPUOnly = true;
        if (request->perform(picture)) {
            if (isText(*request))
                g.readerWorks = true;
            g.releaseSlot();
            return request;
        }
        if (!isText(*request))
            break;
        auto* text = static_cast<TextRecognitionRequest*>(request.get());
        if (text->recognitionLevel == TextRecognitionRequest::Level::fast)
            break;
        g.accurateTextFailed = true;
        if (attempt == 0) {
            std::shared_ptr<VisionRequest> again = Analyzer::fresh(*request);
            if (again)
                request = again;
        }
    }
    if (isText(*request))
        g.readerFailed = true;
    g.releaseSlot();
    return request;
}

} // namespace

std::shared_ptr<VisionRequest> Analyzer::runVision(const std::shared_ptr<VisionRequest>& request, const QImage& picture)
{
    if (!request)
        return request;
    Gate& g = gate();
    if (!g.neuralEngineStalled) {
        if (!g.takeTurn(kTurnWaitMs)) {
            g.neuralEngineStalled = true;
        } else {
            const qint64 started = Clock::shared().elapsedMs();
            const bool ok = request->perform(picture);
            if (ok) {
                if (isText(*request))
                    g.readerWorks = true;
                if (Clock::shared().elapsedMs() - started > kTurnWaitMs)
                    g.neuralEngineStalled = true;
                g.releaseTurn();
                return request;
            }
            if (isText(*request))
                g.accurateTextFailed = true;
            else
                g.neuralEngineStalled = true;
            g.releaseTurn();
        }
    }
    return processorLane(request, picture);
}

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
        for (const QString& language : preferredLanguages()) {
            if (supported->contains(language))
                chosen << language;
        }
    }
    return chosen.isEmpty() ? request.recognitionLanguages : chosen;
}

QStringList Analyzer::recogniseText(const QImage& picture, bool careful)
{
    auto request = std::make_shared<TextRecognitionRequest>();
    request->recognitionLevel = accurateTextFailed() ? TextRecognitionRequest::Level::fast : TextRecognitionRequest::Level::accurate;
    request->usesLanguageCorrection = careful;
    request->recognitionLanguages = readingLanguages(*request);
    std::shared_ptr<VisionRequest> done = runVision(request, picture);
    if (!done || !isText(*done))
        return {};
    return static_cast<TextRecognitionRequest&>(*done).results;
}

bool Analyzer::neuralEngineStalled() { return gate().neuralEngineStalled; }
bool Analyzer::accurateTextFailed() { return gate().accurateTextFailed; }
bool Analyzer::readerFailed() { return gate().readerFailed; }
bool Analyzer::readerWorks() { return gate().readerWorks; }
bool Analyzer::readerIsBroken() { return readerFailed() && !readerWorks(); }

void Analyzer::resetVisionFlags()
{
    Gate& g = gate();
    g.neuralEngineStalled = false;
    g.accurateTextFailed = false;
    g.readerFailed = false;
    g.readerWorks = false;
}

// ---- The standard requests ----------------------------------------------

bool TextRecognitionRequest::perform(const QImage& picture)
{
    results.clear();
    QStringList codes;
    for (const QString& language : recognitionLanguages) {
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
    const auto level = recognitionLevel == Level::fast ? TextRecognizer::Level::fast : TextRecognizer::Level::accurate;
    std::optional<QStringList> lines = TextRecognizer::recognise(picture, level, usesLanguageCorrection, codes);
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

bool ClassificationRequest::perform(const QImage& picture)
{
    results.clear();
    std::optional<std::vector<ImageClassifier::Classification>> found = ImageClassifier::shared().classify(picture);
    if (!found)
        return false;
    results = std::move(*found);
    return true;
}
