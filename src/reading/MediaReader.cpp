
/*
 * Fills a record's findings from video and audio files. Both readers take the container's metadata
 * first, so date, place and camera are kept even if the later steps give up. readVideo then grabs
 * a few frames and readFrames merges what they show into one result; readAudio decodes the opening
 * stretch of sound and stores its transcript as the text. A file that cannot be opened leaves the
 * record as it was.
 */
#include "platform/MediaFile.h"
#include "platform/SpeechRecognizer.h"
#include "platform/Unicode.h"
#include "reading/Analyzer.h"
#include "reading/People.h"

#include <QMap>
#include <QRegularExpression>
#include <algorithm>

namespace {

// ISO 8601 as movie files write it: "2024-05-01T10:00:00.000000Z" or "2024-05-01T12:00:00+0200".
std::optional<QDateTime> parseDate(QString text)
{
    // The text is tried as it stands and rewritten only if Qt refuses it: the fraction is cut to
    // three digits and the offset gets its colon, so "+0200" becomes "+02:00".
    text = text.trimmed();
    QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid()) {
        static const QRegularExpression longFraction(QStringLiteral("(\\.\\d{3})\\d+"));
        static const QRegularExpression compactOffset(QStringLiteral("([+-]\\d{2})(\\d{2})$"));
        text.replace(longFraction, QStringLiteral("\\1"));
        text.replace(compactOffset, QStringLiteral("\\1:\\2"));
        date = QDateTime::fromString(text, Qt::ISODateWithMs);
    }
    if (!date.isValid())
        return std::nullopt;
    // "2024-05-01T12:00:00+02:00" becomes 10:00 UTC. A text without an offset is taken as local
    // time before it is converted.
    return date.toUTC();
}

bool isOneOf(const QString& key, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

std::vector<double> Analyzer::videoFrameTimes(double duration)
{
    std::vector<double> times;
    // A movie of 100 seconds gives 12, 50 and 88.
    for (double fraction : videoFrames)
        times.push_back(fraction * duration);
    return times;
}

void Analyzer::readFrames(const std::vector<QImage>& frames, DariVado& file)
{
    // These gather over all frames and are written to the record after the loop, replacing the
    // text, labels and faces it held.
    QStringList lines;
    QMap<QString, int> points;
    std::vector<DariVado::Face> faces;
    for (const QImage& frame : frames) {
        if (frame.isNull())
            continue;
        // Only the first usable frame sets the hash, and a hash already in the record stays.
        if (!file.findings().dHash)
            file.editFindings().dHash = differenceHash(frame);
        for (const QString& line : recogniseText(frame, false))
            if (!lines.contains(line))
                lines.append(line);
        const QStringList labels = sceneLabels(frame);
        // Labels vote by rank: 3 points for a frame's first, 2 for the second, 1 for the third.
        // With "beach, sea, sky" and then "sea, sky", sea has 5, beach 3 and sky 3.
        for (int i = 0; i < std::min<int>(3, int(labels.size())); ++i)
            points[labels[i]] += 3 - i;
        for (const DariVado::Face& face : People::faces(frame)) {
            const People::Vector vector = People::vector(face.print);
            // A face closer than sameInVideo to one already kept counts as the same person, and
            // the first sighting is the one that stays.
            const bool seen = std::any_of(faces.begin(), faces.end(), [&](const DariVado::Face& other) {
                return People::distance(vector, People::vector(other.print)) < People::sameInVideo;
            });
            if (!seen)
                faces.push_back(face);
        }
    }
    file.editFindings().text = Analyzer::limitText(lines.join(QLatin1Char('\n')));
    QStringList ranked = points.keys(); // in ascending text order already
    // The sort must be stable so that equal scores keep their text order: beach comes before sky
    // when both have 3.
    std::stable_sort(ranked.begin(), ranked.end(), [&](const QString& a, const QString& b) { return points[a] > points[b]; });
    file.editFindings().labels = ranked.mid(0, mostVideoLabels);
    // Faces are in order of appearance, so the cut drops those first seen latest.
    if (faces.size() > size_t(mostVideoFaces))
        faces.resize(size_t(mostVideoFaces));
    file.editFindings().faces = std::move(faces);
}

void Analyzer::readVideo(DariVado& file)
{
    MediaFile movie(file.url);
    if (!movie.isOpen())
        return;
    readMovieMetadata(movie.metadata(), file);
    const std::optional<double> duration = movie.duration();
    // Without a finite, positive duration no frame times can be worked out; the metadata read
    // above remains.
    if (!duration || !std::isfinite(*duration) || *duration <= 0)
        return;
    std::vector<QImage> frames;
    // A frame that cannot be had is left out. The rest are still used, and readFrames runs even
    // with none.
    for (double at : videoFrameTimes(*duration))
        if (std::optional<QImage> frame = movie.frameAt(at, videoFrameSide, videoFrameTolerance))
            frames.push_back(std::move(*frame));
    readFrames(frames, file);
}

void Analyzer::readMovieMetadata(const std::vector<std::pair<QString, QString>>& items, DariVado& file)
{
    if (!file.findings().photoDate) {
        // The first item with a matching key decides, in the order of the items and not of the
        // names listed. If its value is no valid date, the search still ends and the date stays
        // unset.
        for (const auto& [key, value] : items) {
            if (isOneOf(key, {"com.apple.quicktime.creationdate", "creation_time", "date"})) {
                file.editFindings().photoDate = parseDate(value);
                break;
            }
        }
    }
    for (const auto& [key, value] : items) {
        // Unlike date and make, a position found here replaces one already in the record. An
        // unreadable one changes nothing.
        if (isOneOf(key, {"com.apple.quicktime.location.ISO6709", "location", "location-eng"})) {
            if (const auto position = parseISO6709(value)) {
                file.editFindings().latitude = position->first;
                file.editFindings().longitude = position->second;
            }
            break;
        }
    }
    if (!file.findings().cameraMake) {
        for (const auto& [key, value] : items) {
            if (isOneOf(key, {"com.apple.quicktime.make", "make"})) {
                // An empty make ends the search too, but is not stored.
                if (!value.isEmpty())
                    file.editFindings().cameraMake = value;
                break;
            }
        }
    }
}

std::optional<std::pair<double, double>> Analyzer::parseISO6709(const QString& text)
{
    // The sign of the second number separates the two, and whatever follows, such as an altitude,
    // is ignored. "+48.8584+002.2945+035/" gives 48.8584 and 2.2945.
    static const QRegularExpression pattern(QStringLiteral("^([+-]\\d+(?:\\.\\d+)?)([+-]\\d+(?:\\.\\d+)?)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool okLatitude = false, okLongitude = false;
    const double latitude = match.captured(1).toDouble(&okLatitude);
    const double longitude = match.captured(2).toDouble(&okLongitude);
    // Numbers are taken as decimal degrees, so "+4851+00217" is refused: 4851 is beyond 90.
    if (!okLatitude || !okLongitude || latitude < -90 || latitude > 90 || longitude < -180 || longitude > 180)
        return std::nullopt;
    return std::make_pair(latitude, longitude);
}

std::optional<std::vector<qint16>> Analyzer::firstMinute(const QString& path)
{
    MediaFile media(path);
    if (!media.isOpen() || !media.hasAudio())
        return std::nullopt;
    // At 16,000 samples a second, 60 seconds come to at most 960,000 samples, or 1.92 MB in
    // memory.
    return media.sound16kMono(audioListen);
}

void Analyzer::askToListen() {}

void Analyzer::readAudio(DariVado& file)
{
    {
        // The enclosing block ends this object's life before firstMinute opens the same file
        // again.
        MediaFile media(file.url);
        if (!media.isOpen())
            return;
        readMovieMetadata(media.metadata(), file);
    }
    // Checked before decoding, so no sound is decoded when nothing could transcribe it.
    if (!SpeechRecognizer::isAvailable())
        return;
    const std::optional<std::vector<qint16>> sound = firstMinute(file.url);
    if (!sound || sound->empty())
        return;
    // If recognition yields nothing, the text is set from an empty string, replacing what was
    // there.
    file.editFindings().text = Analyzer::limitText(SpeechRecognizer::transcribe(*sound, listenLimitSeconds).value_or(QString()));
}
