#pragma once

#include "core/DariVado.h"

#include <QImage>
#include <QString>
#include <array>
#include <optional>
#include <utility>
#include <vector>

// Reading of videos and audio files: when, where and with what camera from the
// file's own metadata; what three frames of a video show; and what is said in
// the first minute of an audio file, heard on this machine only.
namespace Analyzer {

// Where frames are taken, as fractions of the duration.
constexpr std::array<double, 3> videoFrames {0.12, 0.5, 0.88};
constexpr int videoFrameSide = 1400;
constexpr double videoFrameTolerance = 1.0; // seconds either side of the asked time
constexpr int mostVideoLabels = 3;
constexpr int mostVideoFaces = 8;
// Seconds of sound listened to, and the longest the recognition may work.
constexpr int audioListen = 60;
constexpr double listenLimitSeconds = 90;

// The full readers; the dispatcher's video and audio paths call them.
void readVideo(DariVado& file);
void readAudio(DariVado& file);

// The times (seconds) frames are taken at for a movie of this length.
std::vector<double> videoFrameTimes(double duration);
// Folds what the frames show into the record: the hash of the first frame, the
// distinct lines of text, the three labels with most votes, the distinct faces.
void readFrames(const std::vector<QImage>& frames, DariVado& file);
// Sets photoDate (when absent), latitude and longitude, cameraMake (when absent)
// from the container's metadata items, in their order.
void readMovieMetadata(const std::vector<std::pair<QString, QString>>& items, DariVado& file);
// The leading "+48.8584+002.2945" of an ISO 6709 text, in range; none otherwise.
std::optional<std::pair<double, double>> parseISO6709(const QString& text);
// The sound of the first minute, 16 kHz mono, decoded in memory (no clip file).
std::optional<std::vector<qint16>> firstMinute(const QString& path);
// Recognition runs on this machine only and needs no permission here: nothing to ask.
void askToListen();

} // namespace Analyzer
