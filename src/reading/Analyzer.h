#pragma once

#include "core/DariVado.h"
#include "platform/PictureMetadata.h"
#include "reading/VisionRequest.h"

#include <QDateTime>
#include <QImage>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QThreadPool;

// The reader of the program: turns one found file into the same record filled
// with what the file says about itself (text, dates, camera, position, hash,
// screenshot group, labels, download source). Every function may run on several
// reading threads at once and none of them throws: what cannot be read stays empty.
namespace Analyzer {

// The most characters of text any reader stores in a record.
constexpr int textLimit = 6000;
// The text cut after textLimit characters as the user sees them (a letter with
// its marks counts once), without NUL characters. Every reader stores text through it.
QString limitText(QString text);

// ---- Dispatch ----------------------------------------------------------

// Where previews of cloud-only files come from: (path, pixel budget) -> picture.
// Until the cloud drives can give previews, callers pass none and such files
// get only their mark.
using PreviewSource = std::function<std::optional<QImage>(const QString& path, int maxPixels)>;

// A filled copy of the record (analysed is always true). May take seconds.
// `linkedDrives`: the folder the linked drives are mirrored under (in the
// support folder), whose files carry no local marks; none when unknown.
DariVado analyse(const DariVado& file, const PreviewSource& previews = {}, const QString& linkedDrives = {});
// Fills a record whose contents are only in the cloud from a preview of it.
void analyseInCloud(DariVado& file, const PreviewSource& previews, const QString& linkedDrives = {});
// Lets the big models go (the speech model, the face landmark model) once a
// folder's reading is over: each is loaded again when next needed. Never waits:
// a model in use goes when its reader is done with it.
void releaseModels();
// The web address the file was downloaded from, from the extended attributes
// browsers write; none for other files or file systems without them.
std::optional<QString> downloadSource(const QString& path);
// The lower-case host of a web address without a leading "www.".
std::optional<QString> host(const std::optional<QString>& text);

// ---- Pictures ----------------------------------------------------------

void analysePicture(DariVado& file);
void readMetadata(const PictureMetadata::Properties& properties, DariVado& file);
// A camera date "yyyy:MM:dd HH:mm:ss" in this machine's time zone, as UTC.
std::optional<QDateTime> exifDate(const QString& text);
// The lines of the thumbnail, or of the larger picture once text recognition
// had to fall back to its fast level.
QStringList readWords(const QImage& thumbnail, bool careful, const std::function<std::optional<QImage>()>& larger);
// The screen-capture mark: the "Software" text a Linux screenshot tool writes
// into its PNG (gnome-screenshot, Spectacle, Flameshot, Shutter, ...).
bool spotlightSaysScreenshot(const QString& path);
bool softwareIsScreenshotTool(const QString& software);
bool nameSaysScreenshot(const QString& name);
// The capture time a screenshot tool writes into its file names
// ("Screenshot from 2025-10-02 14-03-11", "Screenshot_20251002_140311"), read
// in this machine's time zone, as UTC; none when the name holds no date.
std::optional<QDateTime> nameDate(const QString& name);
bool isScreenshot(const QString& name, bool metadataSaysScreenshot, const std::optional<QString>& cameraMake,
                  bool hasPhotoDate, bool isPNG, int textLines);

// ---- The recognition gate ---------------------------------------------

// Runs one request: as many at a time as there are cores on the first lane
// (waiting at most 8 s for a turn), three at a time on the fallback lane once
// the first has stalled. A failure counts against its picture only, unless the
// engine failed to start or the same kind of request failed on three different
// pictures in a row. Returns the request that holds the results (maybe a fresh
// copy); never throws.
std::shared_ptr<VisionRequest> runVision(const std::shared_ptr<VisionRequest>& request, const QImage& picture);
QStringList recogniseText(const QImage& picture, bool careful);
// False for pictures too small or too even to hold any text; those are never
// sent to recognition.
bool mayHoldText(const QImage& picture);
// Starts the shared text engine ahead of the first file, so no reading thread
// pays for it; false when it cannot start.
bool startTextEngine();
// How many requests the first lane admits at once.
int firstLaneSize();
QStringList readingLanguages(const TextRecognitionRequest& request);
std::shared_ptr<VisionRequest> fresh(const VisionRequest& like);

// Run-wide flags: they start false and only ever become true.
bool neuralEngineStalled();
bool accurateTextFailed();
bool readerFailed();
bool readerWorks();
bool readerIsBroken();
// Tests only: puts the flags back to their start.
void resetVisionFlags();

// ---- Documents ---------------------------------------------------------

QString text(const QString& path, DariVado::Kind kind);
// The text of the zip members whose names match any of `parts` (a "*" matches
// any run of characters), markup removed and white space collapsed.
QString officeText(const QString& path, const QStringList& parts);

// ---- Screenshot groups and labels --------------------------------------

DariVado::ScreenshotGroup screenshotGroup(const QString& text);
QStringList sceneLabels(const QImage& picture);
std::optional<QString> plainLabel(const QString& identifier);
const QMap<QString, QSet<QString>>& dishes();
const QSet<QString>& foodWords();

// ---- Thumbnails and difference hash -------------------------------------

// The picture upright, its longer side at most maxPixels, made from the full picture.
std::optional<QImage> thumbnail(const QString& path, int maxPixels);
// 64 bits: whether each of 9 by 8 grey cells is brighter than its right-hand
// neighbour, transparency shown over neutral grey. None for a near-uniform
// picture, whose bits would be noise: it never joins a look-alike group.
std::optional<quint64> differenceHash(const QImage& picture);

// ---- Faces and picture looks, each read by its own part ------------------

std::vector<DariVado::Face> faces(const QImage& picture);
std::optional<QByteArray> look(const QImage& picture);

// ---- Video and audio ---------------------------------------------------
// Reading of videos and audio files: when, where and with what camera from the
// file's own metadata; what three frames of a video show; and what is said in
// the first minute of an audio file, heard on this machine only.

// Where frames are taken, as fractions of the duration.
constexpr std::array<double, 3> videoFrames {0.12, 0.5, 0.88};
constexpr int videoFrameSide = 1400;
constexpr double videoFrameTolerance = 1.0; // seconds either side of the asked time
constexpr int mostVideoLabels = 3;
constexpr int mostVideoFaces = 8;
// Seconds of sound listened to, and the longest the recognition may work.
constexpr int audioListen = 60;
constexpr double listenLimitSeconds = 90;

// The dispatcher's video and audio paths; they call the full readers.
void analyseVideo(DariVado& file);
void analyseAudio(DariVado& file);
void readVideo(DariVado& file);
void readAudio(DariVado& file);
// True when reading this file listens to its speech (a sound on this machine).
bool listensTo(const DariVado& file);
// True when reading this file may hold a hundred megabytes or more for a
// while: a video, a cloud picture (read from a large preview), a picture of a
// size its file does not tell, or one large enough to be searched for faces,
// whose first face loads the face landmark model (about 100 MB) and whose
// search holds a copy enlarged to up to 2,000 pixels. Reads no more than the
// picture file's head.
bool readsBig(const DariVado& file);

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

// ---- File fingerprints -------------------------------------------------
// Exact copies are found by their contents. Only files that share their size
// with another are looked at; a fast quick print (XXH3-128 of the size, the
// first and the last 64 KiB) weeds out most of those. A file of up to 128 KiB
// is read once: its quick print covers all of it and serves as its digest.
// Bigger files whose prints agree are read side by side and compared byte for
// byte, which proves them copies; they share the print of their contents.

constexpr qint64 quickPrintSpan = 65536;
constexpr qint64 digestChunk = 1048576;

// XXH3-128 (32 lower-case hex digits) of the size as decimal text followed by
// the whole file when it is 128 KiB or less, else by its first and last 64 KiB.
// None when the file cannot be opened.
std::optional<QString> quickPrint(const QString& path);
// XXH3-128 of the size as decimal text followed by the whole file: the digest
// copies carry (the quick print, for a small file). None when the file cannot
// be opened or a read fails midway: a print of part of a file must never stand
// for the file.
std::optional<QString> contentPrint(const QString& path);
// Sets sha256 (the digest copies share, as contentPrint takes it) on the
// candidates (size above 0, not cloud-only) that share their size and contents
// with another; a file joining copies whose digest is already known takes
// theirs. Reads on the given pool and on the calling thread. Blocks until
// done; onEach gets a record's id after its quick print, on any of those
// threads, in no fixed order.
void fingerprintSameSizes(std::vector<DariVado>& files, QThreadPool& pool,
                          const std::function<void(const QUuid&)>& onEach = {});
// How many candidates share their size with at least one other candidate.
int sameSizeCount(const std::vector<DariVado>& files);
// Number of differing bits of two picture hashes (0 to 64).
int distance(quint64 a, quint64 b);

} // namespace Analyzer
