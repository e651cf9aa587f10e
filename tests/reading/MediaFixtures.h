#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

// Small real media files for the reading tests, made with FFmpeg's own encoders.
namespace MediaFixtures {

// A QuickTime movie of `seconds` at `fps` frames a second (a key frame every
// second), each frame drawn by `frameAt(time in seconds)`, with the given
// metadata items written as QuickTime metadata keys.
bool writeMovie(const QString& path, double seconds, int fps, QSize size, const std::function<QImage(double)>& frameAt,
                const std::vector<std::pair<QString, QString>>& metadata = {});

} // namespace MediaFixtures
