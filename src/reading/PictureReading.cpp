/*
 * Reads one picture file into its findings and decides whether it is a screenshot, a photo or
 * another image. Metadata comes first, because the camera make and photo date steer both the text
 * reading and the later decision. A thumbnail then gives the hash and the text, and the number of
 * text lines helps to spot screenshots. A screenshot ends there with its group and date, while
 * other pictures go on to labels, faces and, for plain images, a look.
 */
#include "reading/Analyzer.h"

#include "platform/PngText.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace {

// The reading thumbnail serves hash, text and labels; the larger one only text,
// once recognition has fallen back to its fast level.
constexpr int kReadingPixels = 1400;
constexpr int kTextPixels = 3000;

// A missing key gives an invalid variant, which fails this test too, so callers need no separate
// check for it.
bool isText(const QVariant& value) { return value.typeId() == QMetaType::QString; }

} // namespace

bool Analyzer::nameSaysScreenshot(const QString& name)
{
    // Entries must be lower case, since they are searched for in the lowered name. The French one
    // is listed with both the curly and the straight apostrophe.
    static const QStringList words {
        QStringLiteral("screenshot"), QStringLiteral("screen shot"), QStringLiteral("cleanshot"), QStringLiteral("varnok glimra"),
        QStringLiteral("capture d\u2019\u00e9cran"), QStringLiteral("capture d'\u00e9cran"), QStringLiteral("bildschirmfoto"),
        QStringLiteral("schermafbeelding"), QStringLiteral("captura de pantalla")};
    const QString lower = name.toLower();
    for (const QString& word : words) {
        if (lower.contains(word))
            return true;
    }
    return false;
}

bool Analyzer::softwareIsScreenshotTool(const QString& software)
{
    // Whole words, so a camera's "ShutterSpeed" tool or a "Spectacles" app is no match.
    static const QRegularExpression tools(
        QStringLiteral("\\b(gnome-screenshot|gnome shell|gnome-shell|spectacle|ksnapshot|flameshot|shutter|"
                       "xfce4-screenshooter|ksnip|scrot|maim|grim|deepin-screenshot|deepin-screen-recorder|"
                       "mate-screenshot|screengrab|kazam|screenshot|screenshooter)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // The tool may stand anywhere in the text, so a version number after its name does no harm.
    return tools.match(software).hasMatch();
}

// Looks at the "Software" text stored in the PNG itself; a file without one gives false.
bool Analyzer::spotlightSaysScreenshot(const QString& path)
{
    const std::optional<QString> software = PngText::value(path, QStringLiteral("Software"));
    return software && softwareIsScreenshotTool(*software);
}

// The separated form is tried before the packed one. Digits right before or after rule out a
// match, so a date is not cut from a longer number. "IMG_20251002_140311" gives 2 October 2025,
// 14:03:11 local time, returned as UTC.
std::optional<QDateTime> Analyzer::nameDate(const QString& name)
{
    // "2025-10-02 14-03-11", "2025-10-02_14.03.11", "2025-10-02" and the packed "20251002_140311".
    static const QRegularExpression separated(QStringLiteral(
        "(?<!\\d)(\\d{4})-(\\d{2})-(\\d{2})(?:[ _T]+(\\d{2})[-:._](\\d{2})(?:[-:._](\\d{2}))?)?(?!\\d)"));
    static const QRegularExpression packed(
        QStringLiteral("(?<!\\d)(\\d{4})(\\d{2})(\\d{2})(?:[_-](\\d{2})(\\d{2})(\\d{2}))?(?!\\d)"));
    for (const QRegularExpression* pattern : {&separated, &packed}) {
        const QRegularExpressionMatch match = pattern->match(name);
        if (!match.hasMatch())
            continue;
        const QDate day(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
        // A name without a time counts as midnight. If only the seconds are missing, their empty
        // capture converts to 0.
        const QTime time = match.captured(4).isEmpty()
            ? QTime(0, 0)
            : QTime(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
        // Eight digits need not be a date: 12345678 would be month 56 and is turned down here. The
        // next pattern still gets its turn.
        if (!day.isValid() || !time.isValid() || day.year() < 1990 || day.year() > 2100)
            continue;
        return QDateTime(day, time, QTimeZone::systemTimeZone()).toUTC();
    }
    return std::nullopt;
}

// A name or metadata that says so decides at once, even when a camera make is present. Otherwise
// only a PNG without a camera make can qualify, by its amount of text.
bool Analyzer::isScreenshot(const QString& name, bool metadataSaysScreenshot, const std::optional<QString>& cameraMake,
                            bool hasPhotoDate, bool isPNG, int textLines)
{
    if (metadataSaysScreenshot || nameSaysScreenshot(name))
        return true;
    if (!isPNG || cameraMake)
        return false;
    // With 4 lines of text, a PNG that has a photo date counts as a screenshot and one without
    // does not.
    return textLines >= (hasPhotoDate ? 3 : 6);
}

std::optional<QDateTime> Analyzer::exifDate(const QString& text)
{
    QDateTime date = QDateTime::fromString(text, QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    if (!date.isValid())
        return std::nullopt;
    // The text carries no time zone, so the clock time is taken as local. At two hours ahead of
    // UTC, "2025:10:02 14:03:11" becomes 12:03:11 UTC.
    date.setTimeZone(QTimeZone::systemTimeZone());
    return date.toUTC();
}

void Analyzer::readMetadata(const PictureMetadata::Properties& properties, DariVado& file)
{
    const QVariantMap exif = properties.exif.value_or(QVariantMap());
    const QVariantMap tiff = properties.tiff.value_or(QVariantMap());

    QVariant date;
    // The time of taking comes first; DateTime is used only when DateTimeOriginal is absent.
    if (properties.exif && exif.contains(QStringLiteral("DateTimeOriginal")))
        date = exif.value(QStringLiteral("DateTimeOriginal"));
    else if (properties.tiff && tiff.contains(QStringLiteral("DateTime")))
        date = tiff.value(QStringLiteral("DateTime"));
    if (isText(date))
        file.editFindings().photoDate = exifDate(date.toString());

    const QVariant make = tiff.value(QStringLiteral("Make"));
    // An empty make is stored as none, because later steps only ask whether there is a make at
    // all.
    file.editFindings().cameraMake = isText(make) && !make.toString().isEmpty() ? std::optional<QString>(make.toString()) : std::nullopt;

    if (properties.gps) {
        const QVariant lat = properties.gps->value(QStringLiteral("Latitude"));
        const QVariant lon = properties.gps->value(QStringLiteral("Longitude"));
        // Both values must be numbers, so a latitude is not stored without its longitude.
        if (lat.typeId() == QMetaType::Double && lon.typeId() == QMetaType::Double) {
            const QVariant latRef = properties.gps->value(QStringLiteral("LatitudeRef"));
            const QVariant lonRef = properties.gps->value(QStringLiteral("LongitudeRef"));
            // The values are stored without a sign and the reference letter gives the side: 33.9
            // with "S" becomes -33.9. A missing letter counts as north or east.
            const bool south = isText(latRef) && latRef.toString() == QLatin1String("S");
            const bool west = isText(lonRef) && lonRef.toString() == QLatin1String("W");
            file.editFindings().latitude = south ? -lat.toDouble() : lat.toDouble();
            file.editFindings().longitude = west ? -lon.toDouble() : lon.toDouble();
        }
    }
}

// Reads the thumbnail, and turns to the larger picture only when accurate recognition has failed,
// before or during this call. The larger one comes from a callback, so it is not loaded unless
// needed.
QStringList Analyzer::readWords(const QImage& thumbnail, bool careful, const std::function<std::optional<QImage>()>& larger)
{
    auto fromLarger = [&]() -> std::optional<QStringList> {
        if (!larger)
            return std::nullopt;
        std::optional<QImage> big = larger();
        // A picture no wider than the thumbnail offers no more detail, so the caller falls back to
        // the thumbnail's text.
        if (big && big->width() > thumbnail.width())
            return recogniseText(*big, careful);
        return std::nullopt;
    };
    if (accurateTextFailed()) {
        if (auto lines = fromLarger())
            return *lines;
    }
    // Taken just before reading, so that only a new failure leads to the second try. If accurate
    // recognition had failed earlier, the larger picture was already tried above.
    const bool failedBefore = accurateTextFailed();
    QStringList lines = recogniseText(thumbnail, careful);
    if (!failedBefore && accurateTextFailed()) {
        if (auto again = fromLarger())
            return *again;
    }
    return lines;
}

void Analyzer::analysePicture(DariVado& file)
{
    bool metadataSaysScreenshot = false;
    if (std::optional<PictureMetadata::Properties> properties = PictureMetadata::read(file.url)) {
        readMetadata(*properties, file);
        const QVariant comment = properties->exif.value_or(QVariantMap()).value(QStringLiteral("UserComment"));
        metadataSaysScreenshot = isText(comment) && comment.toString().contains(QLatin1String("screenshot"), Qt::CaseInsensitive);
    }

    const std::optional<QImage> thumb = thumbnail(file.url, kReadingPixels);
    // Without a thumbnail the kind stays as it was, but findings from the metadata are kept.
    if (!thumb)
        return;
    file.editFindings().dHash = differenceHash(*thumb);

    const bool nameSays = nameSaysScreenshot(file.name());
    // Pictures with neither camera make nor date, or with a telling name, are the likely
    // screenshots, so their text is read carefully.
    const bool careful = (!file.findings().cameraMake && !file.findings().photoDate) || nameSays;
    const QString path = file.url;
    const QStringList lines = readWords(*thumb, careful, [path] { return thumbnail(path, kTextPixels); });
    const QString text = limitText(lines.join(QLatin1Char('\n')));
    file.editFindings().text = text;

    const bool metadataSays = metadataSaysScreenshot || spotlightSaysScreenshot(file.url);
    const bool isPNG = file.extension().toLower() == QLatin1String("png");
    // Counts the lines as recognised, not those left after limitText.
    if (isScreenshot(file.name(), metadataSays, file.findings().cameraMake, file.findings().photoDate.has_value(), isPNG, int(lines.size()))) {
        file.kind = DariVado::Kind::screenshot;
        file.editFindings().screenshotGroup = screenshotGroup(text);
        // A copied or downloaded screenshot carries the copy's file times; the
        // tool's own name keeps when it was taken.
        if (const std::optional<QDateTime> taken = nameDate(file.name()))
            file.editFindings().photoDate = taken;
        return;
    }

    // A camera make or a position makes a photo. With neither, an undated file is an image, and a
    // dated one is a photo unless it is a PNG.
    if (file.findings().cameraMake || file.hasGPS())
        file.kind = DariVado::Kind::photo;
    else if (!file.findings().photoDate)
        file.kind = DariVado::Kind::image;
    else
        file.kind = isPNG ? DariVado::Kind::image : DariVado::Kind::photo;

    file.editFindings().labels = sceneLabels(*thumb);
    file.editFindings().faces = faces(*thumb);
    // Runs after the kind is settled, since photos get no look.
    if (file.kind == DariVado::Kind::image)
        file.editFindings().look = look(*thumb);
}
