#pragma once

#include <QImage>
#include <QString>
#include <optional>
#include <vector>

// What a picture shows, as (identifier, confidence) pairs such as ("cake", 0.9).
// No classification model ships with the program, so the standard classifier
// knows nothing and answers an empty list; a model can be plugged in here.
class ImageClassifier {
public:
    struct Classification {
        QString identifier;
        double confidence = 0;
    };

    virtual ~ImageClassifier() = default;
    // None when classifying failed; an empty list when nothing was recognised.
    virtual std::optional<std::vector<Classification>> classify(const QImage& picture);

    static ImageClassifier& shared();
    // Replaces the process-wide classifier (tests); nullptr restores the standard one.
    static void replace(ImageClassifier* classifier);
};
