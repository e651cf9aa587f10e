#include "reading/Analyzer.h"

#include <QTimeZone>

namespace {

// The reading thumbnail serves hash, text and labels; the larger one only text,
// once recognition has fallen back to its fast level.
constexpr int kReadingPixels = 1400;
constexpr int kTextPixels = 3000;

bool isText(const QVariant& value) { return value.typeId() == QMetaType::QString; }

} // namespace

bool Analyzer::nameSaysScreenshot(const QString& name)
{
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

bool Analyzer::spotlightSaysScreenshot(const QString&) { return false; }

bool Analyzer::isScreenshot(const QString& name, bool metadataSaysScreenshot, const std::optional<QString>& cameraMake,
                            bool hasPhotoDate, bool isPNG, int textLines)
{
    if (metadataSaysScreenshot || nameSaysScreenshot(name))
        return true;
    if (!isPNG || cameraMake)
        return false;
    return textLines >= (hasPhotoDate ? 3 : 6);
}

std::optional<QDateTime> Analyzer::exifDate(const QString& text)
{
    QDateTime date = QDateTime::fromString(text, QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    if (!date.isValid())
        return std::nullopt;
    date.setTimeZone(QTimeZone::systemTimeZone());
    return date.toUTC();
}

void Analyzer::readMetadata(const PictureMetadata::Properties& properties, DariVado& file)
{
    const QVariantMap exif = properties.exif.value_or(QVariantMap());
    const QVariantMap tiff = properties.tiff.value_or(QVariantMap());

    QVariant date;
    if (properties.exif && exif.contains(QStringLiteral("DateTimeOriginal")))
        date = exif.value(QStringLiteral("DateTimeOriginal"));
    else if (properties.tiff && tiff.contains(QStringLiteral("DateTime")))
        date = tiff.value(QStringLiteral("DateTime"));
    if (isText(date))
        file.photoDate = exifDate(date.toString());

    const QVariant make = tiff.value(QStringLiteral("Make"));
    file.cameraMake = isText(make) && !make.toString().isEmpty() ? std::optional<QString>(make.toString()) : std::nullopt;

    if (properties.gps) {
        const QVariant lat = properties.gps->value(QStringLiteral("Latitude"));
        const QVariant lon = properties.gps->value(QStringLiteral("Longitude"));
        if (lat.typeId() == QMetaType::Double && lon.typeId() == QMetaType::Double) {
            const QVariant latRef = properties.gps->value(QStringLiteral("LatitudeRef"));
            const QVariant lonRef = properties.gps->value(QStringLiteral("LongitudeRef"));
            const bool south = isText(latRef) && latRef.toString() == QLatin1String("S");
            const bool west = isText(lonRef) && lonRef.toString() == QLatin1String("W");
            file.latitude = south ? -lat.toDouble() : lat.toDouble();
            file.longitude = west ? -lon.toDouble() : lon.toDouble();
        }
    }
}

QStringList Analyzer::readWords(const QImage& thumbnail, bool careful, const std::function<std::optional<QImage>()>& larger)
{
    auto fromLarger = [&]() -> std::optional<QStringList> {
        if (!larger)
            return std::nullopt;
        std::optional<QImage> big = larger();
        if (big && big->width() > thumbnail.width())
            return recogniseText(*big, careful);
        return std::nullopt;
    };
    if (accurateTextFailed()) {
        if (auto lines = fromLarger())
            return *lines;
    }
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
    if (!thumb)
        return;
    file.dHash = differenceHash(*thumb);

    const bool nameSays = nameSaysScreenshot(file.name());
    const bool careful = (!file.cameraMake && !file.photoDate) || nameSays;
    const QString path = file.url;
    const QStringList lines = readWords(*thumb, careful, [path] { return thumbnail(path, kTextPixels); });
    file.text = limitText(lines.join(QLatin1Char('\n')));

    const bool metadataSays = metadataSaysScreenshot || spotlightSaysScreenshot(file.url);
    const bool isPNG = file.extension().toLower() == QLatin1String("png");
    if (isScreenshot(file.name(), metadataSays, file.cameraMake, file.photoDate.has_value(), isPNG, int(lines.size()))) {
        file.kind = DariVado::Kind::screenshot;
        file.screenshotGroup = screenshotGroup(file.text);
        return;
    }

    if (file.cameraMake || file.hasGPS())
        file.kind = DariVado::Kind::photo;
    else if (!file.photoDate)
        file.kind = DariVado::Kind::image;
    else
        file.kind = isPNG ? DariVado::Kind::image : DariVado::Kind::photo;

    file.labels = sceneLabels(*thumb);
    file.faces = faces(*thumb);
    if (file.kind == DariVado::Kind::image)
        file.look = look(*thumb);
}
