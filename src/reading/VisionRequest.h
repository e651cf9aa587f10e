#pragma once

#include "platform/ImageClassifier.h"

#include <QImage>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

// One picture-recognition request as the reading gate runs it (see
// Analyzer::runVision). A request carries its own settings and, once performed,
// its results; the gate may run a fresh copy instead, so callers read results
// from the request the gate hands back.
class VisionRequest {
public:
    enum class Type { textRecognition, classification, faceRectangles, featurePrint, other };

    virtual ~VisionRequest() = default;
    virtual Type type() const = 0;
    // Runs on the picture and keeps the results; false when the request failed.
    virtual bool perform(const QImage& picture) = 0;
    // A new request of the same class with default settings, or nullptr for a
    // class the gate cannot make afresh (it then runs the same object again).
    virtual std::shared_ptr<VisionRequest> makeBlank() const { return nullptr; }

    // Both lanes run on the processor here; the flag still records which lane ran it.
    bool usesCPUOnly = false;
    // Set by perform() when the engine itself could not work (it failed to
    // start), as against this one picture being unreadable.
    bool engineFailed = false;
};

// Reads the lines of text in a picture (tesseract, English and Arabic).
class TextRecognitionRequest : public VisionRequest {
public:
    enum class Level { accurate, fast };

    Type type() const override { return Type::textRecognition; }
    bool perform(const QImage& picture) override;
    std::shared_ptr<VisionRequest> makeBlank() const override { return std::make_shared<TextRecognitionRequest>(); }
    // The language codes this reader can read; none when that cannot be told.
    virtual std::optional<QStringList> supportedRecognitionLanguages() const;
    // The engine's codes ("eng", "ara") for request languages, of those installed.
    static QStringList engineLanguages(const QStringList& languages);

    Level recognitionLevel = Level::accurate;
    bool usesLanguageCorrection = true;
    int revision = 1;
    QStringList recognitionLanguages {QStringLiteral("en-US")};
    QStringList results; // the best reading of each line, in reading order
};

// What a picture shows, through the process-wide ImageClassifier.
class ClassificationRequest : public VisionRequest {
public:
    Type type() const override { return Type::classification; }
    bool perform(const QImage& picture) override;
    std::shared_ptr<VisionRequest> makeBlank() const override { return std::make_shared<ClassificationRequest>(); }

    std::vector<ImageClassifier::Classification> results;
};
