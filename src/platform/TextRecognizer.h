#pragma once

#include <QImage>
#include <QStringList>
#include <optional>

// Text recognition through tesseract (LSTM), English and Arabic. Engines are
// pooled: each recognition borrows one of its own, and engines are started
// only as more recognitions run at once.
namespace TextRecognizer {

enum class Level { accurate, fast };

// The tesseract language codes installed on this machine, of those the program reads ("eng", "ara").
QStringList installedLanguages();

// Makes sure an engine for these languages is started (the first call starts
// it); false when it cannot start, which every later call then answers too.
bool start(const QStringList& languages);

// The lines recognised in the picture, top to bottom; empty lines are left out.
// None when the engine could not be started or gave up (time limit, bad picture).
// `fast` works on a downscaled copy; `careful` turns on dictionary correction.
std::optional<QStringList> recognise(const QImage& picture, Level level, bool careful, const QStringList& languages);

} // namespace TextRecognizer
