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
#include <functional>
#include <memory>
#include <optional>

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

// A filled copy of the record (analysed is always true). May take seconds.
DariVado analyse(const DariVado& file);
// Fills a record whose contents are only in the cloud from a preview of it.
void analyseInCloud(DariVado& file);
// The web address the file was downloaded from, from the extended attributes
// browsers write; none for other files or file systems without them.
std::optional<QString> downloadSource(const QString& path);
// The lower-case host of a web address without a leading "www.".
std::optional<QString> host(const std::optional<QString>& text);

// Where previews of cloud-only files come from: (path, pixel budget) -> picture.
// Until the cloud drives can give previews the source answers none.
using PreviewSource = std::function<std::optional<QImage>(const QString& path, int maxPixels)>;
void setPreviewSource(PreviewSource source); // an empty function restores the standard one

// ---- Pictures ----------------------------------------------------------

void analysePicture(DariVado& file);
void readMetadata(const PictureMetadata::Properties& properties, DariVado& file);
// A camera date "yyyy:MM:dd HH:mm:ss" in this machine's time zone, as UTC.
std::optional<QDateTime> exifDate(const QString& text);
// The lines of the thumbnail, or of the larger picture once text recognition
// had to fall back to its fast level.
QStringList readWords(const QImage& thumbnail, bool careful, const std::function<std::optional<QImage>()>& larger);
// Linux keeps no screen-capture mark beside a file, so only the picture and its name decide.
bool spotlightSaysScreenshot(const QString& path);
bool nameSaysScreenshot(const QString& name);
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
std::optional<quint64> differenceHash(const QImage& picture);

// ---- Readers that land later ------------------------------------------
// Video and audio, faces and picture looks, each read by its own part.

void analyseVideo(DariVado& file);
void analyseAudio(DariVado& file);
std::vector<DariVado::Face> faces(const QImage& picture);
std::optional<QByteArray> look(const QImage& picture);

} // namespace Analyzer
