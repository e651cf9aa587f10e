#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// One audio or video file through the FFmpeg libraries: its metadata, pictures
// near given times, and its sound decoded to 16 kHz mono for speech recognition.
class MediaFile {
public:
    explicit MediaFile(const QString& path);
    ~MediaFile();
    MediaFile(const MediaFile&) = delete;
    MediaFile& operator=(const MediaFile&) = delete;

    bool isOpen() const;
    // Seconds; none when the container does not tell.
    std::optional<double> duration() const;
    // Every metadata item of the container and then of its streams, in that
    // order, as (key, value); keys as FFmpeg names them ("creation_time",
    // "location", "com.apple.quicktime.make", ...).
    std::vector<std::pair<QString, QString>> metadata() const;
    bool hasVideo() const;
    bool hasAudio() const;

    // The first picture at or after `seconds - tolerance`, upright (the track's
    // rotation applied) and at most maxSide pixels on its longer side; none when
    // no frame lies within the tolerance.
    std::optional<QImage> frameAt(double seconds, int maxSide, double tolerance);
    // The first `seconds` of sound as signed 16-bit samples, 16 kHz, one channel.
    std::optional<std::vector<qint16>> sound16kMono(double seconds);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
