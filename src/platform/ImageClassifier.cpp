/*
 * Keeps one process-wide classifier: shared() returns the replacement if one is set, otherwise a
 * standard one built on first use; replacements are not owned and must outlive their use.
 */
#include "platform/ImageClassifier.h"

#include <atomic>

namespace {

std::atomic<ImageClassifier*> replacement {nullptr};

} // namespace

std::optional<std::vector<ImageClassifier::Classification>> ImageClassifier::classify(const QImage&)
{
    return std::vector<Classification> {};
}

ImageClassifier& ImageClassifier::shared()
{
    static ImageClassifier standard;
    ImageClassifier* other = replacement.load();
    return other ? *other : standard;
}

void ImageClassifier::replace(ImageClassifier* classifier) { replacement.store(classifier); }
