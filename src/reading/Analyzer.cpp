/*
 * Turns a file's record into an analysed copy. Local files go by kind to the picture, text, video
 * or audio readers, while cloud-only files are judged from a preview image the caller's source
 * supplies. Both ways write what they learn into the copy's findings, and a cloud picture may also
 * change its kind to screenshot. The functions here keep no state of their own; the speech and
 * face models are let go separately through releaseModels.
 */
#include "reading/Analyzer.h"

#include "platform/Unicode.h"
#include "reading/People.h"
#include "reading/PictureLooks.h"

#include "platform/ExtendedAttributes.h"
#include "platform/FaceDetector.h"
#include "platform/Path.h"
#include "platform/SpeechRecognizer.h"

#include <QDir>
#include <QUrl>

namespace {

constexpr int kPreviewPixels = 1400;

// Files of linked drives are shown under their mirror folder.
bool isInLinkedDrive(const QString& path, const QString& linkedDrives)
{
    if (linkedDrives.isEmpty())
        return false;
    // The added slash ends the match at a folder boundary: with /m/drive linked, /m/drive/a.png
    // counts but /m/drive2/a.png does not.
    return Path::clean(path).startsWith(Path::clean(linkedDrives) + QLatin1Char('/'));
}

std::optional<QImage> cloudPreview(const QString& path, const Analyzer::PreviewSource& previews)
{
    if (!previews)
        return std::nullopt; // no cloud drive can give previews yet
    std::optional<QImage> preview = previews(path, kPreviewPixels);
    // A null image counts as no preview, so the caller has only the optional to test.
    if (preview && preview->isNull())
        return std::nullopt;
    return preview;
}

bool isReadDocument(DariVado::Kind kind)
{
    using K = DariVado::Kind;
    // Code is not in this list: a local code file has its text read, a cloud-only one does not.
    return kind == K::pdf || kind == K::document || kind == K::text || kind == K::spreadsheet || kind == K::presentation;
}

} // namespace

QString Analyzer::limitText(QString text)
{
    text.remove(QChar(0));
    // size() counts UTF-16 units and a grapheme takes at least one, so text within the limit needs
    // no cut.
    if (text.size() > textLimit)
        return Unicode::leftGraphemes(text, textLimit);
    // Decoded or cleaned text can hold far more room than it fills (markup
    // taken out, two-byte letters), and every file's record keeps it.
    text.squeeze();
    return text;
}

DariVado Analyzer::analyse(const DariVado& file, const PreviewSource& previews, const QString& linkedDrives)
{
    DariVado copy = file;
    // Set before any reading, so a file without a preview or a reader still comes back analysed;
    // AnalysisCache::remember skips records that lack it.
    copy.analysed = true;
    if (copy.isCloudOnly) {
        analyseInCloud(copy, previews, linkedDrives);
        return copy;
    }
    copy.editFindings().source = downloadSource(copy.url);
    using K = DariVado::Kind;
    switch (copy.kind) {
    case K::photo:
    case K::image:
    case K::screenshot:
        analysePicture(copy);
        break;
    case K::pdf:
    case K::document:
    case K::text:
    case K::spreadsheet:
    case K::presentation:
    case K::code:
        copy.editFindings().text = text(copy.url, copy.kind);
        break;
    case K::video:
        analyseVideo(copy);
        break;
    case K::audio:
        analyseAudio(copy);
        break;
    // For these kinds the download source is all that is learned.
    case K::archive:
    case K::installer:
    case K::font:
    case K::other:
        break;
    }
    return copy;
}

void Analyzer::analyseInCloud(DariVado& file, const PreviewSource& previews, const QString& linkedDrives)
{
    const bool picture = DariVado::isPicture(file.kind);
    if (!picture && !isReadDocument(file.kind) && file.kind != DariVado::Kind::video)
        return;
    const std::optional<QImage> preview = cloudPreview(file.url, previews);
    if (!preview)
        return;
    const QStringList lines = recogniseText(*preview, true);
    const QString words = limitText(lines.join(QLatin1Char('\n')));
    file.editFindings().text = words;
    if (!picture)
        return;
    // Set ahead of the screenshot decision, so screenshots carry the hash too.
    file.editFindings().dHash = differenceHash(*preview);

    const bool spotlight = !isInLinkedDrive(file.url, linkedDrives) && spotlightSaysScreenshot(file.url);
    const bool isPNG = file.extension().toLower() == QLatin1String("png");
    // A PNG with four recognised lines becomes a screenshot if the record already has a photo date
    // (three needed), but not without one (six needed).
    const int needed = file.findings().photoDate ? 3 : 6;
    if (spotlight || nameSaysScreenshot(file.name()) || (isPNG && lines.size() >= needed)) {
        file.kind = DariVado::Kind::screenshot;
        file.editFindings().screenshotGroup = screenshotGroup(words);
        // A date in the name replaces the photo date; without one the earlier date stays.
        if (const std::optional<QDateTime> taken = nameDate(file.name()))
            file.editFindings().photoDate = taken;
        return;
    }
    file.editFindings().labels = sceneLabels(*preview);
    file.editFindings().faces = faces(*preview);
    // Photos get labels and faces but no look.
    if (file.kind == DariVado::Kind::image)
        file.editFindings().look = look(*preview);
}

void Analyzer::releaseModels()
{
    SpeechRecognizer::release();
    FaceDetector::release();
}

std::optional<QString> Analyzer::downloadSource(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return std::nullopt;
    // Browsers record the download's own address, then the page it came from;
    // like a where-from list, the last web address of the two is answered.
    QStringList whereFroms;
    for (const char* name : {"user.xdg.origin.url", "user.xdg.referrer.url"}) {
        if (std::optional<QString> value = ExtendedAttributes::get(path, QLatin1String(name)))
            whereFroms << *value;
    }
    std::optional<QString> source;
    for (const QString& entry : whereFroms) {
        // Later entries win: a web referrer replaces the origin, while a referrer of another
        // scheme leaves the origin standing.
        if (entry.startsWith(QLatin1String("http://")) || entry.startsWith(QLatin1String("https://")))
            source = entry;
    }
    return source;
}

std::optional<QString> Analyzer::host(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    // Text without a scheme parses as a bare path, so its host is empty and the answer is none.
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    QString name = url.host().toLower();
    if (name.startsWith(QLatin1String("www.")))
        name.remove(0, 4);
    return name;
}

// ---- Readers of their own files ------------------------------------------

void Analyzer::analyseVideo(DariVado& file) { readVideo(file); }
void Analyzer::analyseAudio(DariVado& file) { readAudio(file); }
// Cloud-only audio is excluded because analyseInCloud returns before reading it.
bool Analyzer::listensTo(const DariVado& file) { return file.kind == DariVado::Kind::audio && !file.isCloudOnly; }
std::vector<DariVado::Face> Analyzer::faces(const QImage& picture) { return People::faces(picture); }
std::optional<QByteArray> Analyzer::look(const QImage& picture) { return Looks::look(picture); }
