/*
 * Moves camera tags between a picture's metadata and three string-keyed dictionaries. Reading
 * walks exiv2's tag list once and sorts each tag by its group name, turning it into text, a number
 * or decimal degrees on the way. Writing goes the other way: it loads the metadata already in the
 * picture, overlays the given values and stores the whole set again, so tags that are not
 * mentioned survive. Exceptions inside either direction's try block end as an empty result or
 * false.
 */
#include "platform/PictureMetadata.h"

#include "platform/RegularFile.h"

#include <QFileInfo>
#include <cmath>
#include <exiv2/exiv2.hpp>

namespace {

// Malformed files are the normal case for a reader of other people's folders;
// exiv2's warnings would only fill the log.
void quietOnce()
{
    // The initialiser of a local static runs once even when several threads arrive together. The
    // log level it sets belongs to exiv2 as a whole, not to one image.
    static const bool done = [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        return true;
    }();
    (void)done;
}

// Gives an invalid QVariant for types outside the switch. write() drops such a value from the exif
// and tiff dictionaries, since it is neither text nor convertible to a number.
QVariant valueOf(const Exiv2::Exifdatum& datum)
{
    // A user comment is stored as undefined bytes behind a character-set mark.
    if (const auto* comment = dynamic_cast<const Exiv2::CommentValue*>(&datum.value()))
        return QString::fromStdString(comment->comment()).trimmed();
    // User comments must be caught before this switch: exiv2 reports them as type undefined, which
    // would fall to the default and lose the text.
    switch (datum.typeId()) {
    case Exiv2::asciiString:
    case Exiv2::string:
        return QString::fromStdString(datum.toString()).trimmed();
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::signedShort:
    case Exiv2::signedLong:
    case Exiv2::unsignedRational:
    case Exiv2::signedRational:
    case Exiv2::tiffFloat:
    case Exiv2::tiffDouble:
        // Only the first component is taken, so a tag holding several numbers is reduced to one.
        // An empty tag has no component 0 to ask for.
        return datum.count() > 0 ? QVariant(double(datum.toFloat(0))) : QVariant();
    default:
        return QVariant();
    }
}

// Folds degrees, minutes and seconds into one number by dividing them by 1, 60 and 3600. For 48/1
// 51/1 30/1 that is 48 + 0.85 + 0.00833, about 48.85833. Fewer than three parts are accepted and
// parts after the third are ignored.
std::optional<double> degrees(const Exiv2::Exifdatum& datum)
{
    if (datum.count() == 0)
        return std::nullopt;
    double value = 0;
    double scale = 1;
    for (long i = 0; i < datum.count() && i < 3; ++i) {
        const Exiv2::Rational r = datum.toRational(i);
        // A zero denominator makes the whole position unknown, rather than letting an infinity or
        // NaN into the sum.
        if (r.second == 0)
            return std::nullopt;
        value += double(r.first) / double(r.second) / scale;
        scale *= 60;
    }
    return value;
}

std::string rationalDegrees(double value)
{
    value = std::fabs(value);
    const long whole = long(value);
    const double minutesAll = (value - double(whole)) * 60.0;
    const long minutes = long(minutesAll);
    const long seconds = std::lround((minutesAll - double(minutes)) * 60.0 * 10000.0);
    return std::to_string(whole) + "/1 " + std::to_string(minutes) + "/1 " + std::to_string(seconds) + "/10000";
}

} // namespace

std::optional<PictureMetadata::Properties> PictureMetadata::read(const QString& path)
{
    quietOnce();
    // Declared outside the try block so that it outlives the image, which reads through the path
    // this object hands out.
    const RegularFile file(path);
    if (!file.isOpen())
        return std::nullopt;
    try {
        auto image = Exiv2::ImageFactory::open(file.procPath().toStdString());
        if (!image.get())
            return std::nullopt;
        image->readMetadata();
        Properties properties;
        for (const Exiv2::Exifdatum& datum : image->exifData()) {
            const std::string group = datum.groupName();
            const QString tag = QString::fromStdString(datum.tagName());
            if (group == "Photo") {
                // Each dictionary is created at its first tag, so an unset one means the picture
                // had no tag of that group.
                if (!properties.exif)
                    properties.exif = QVariantMap();
                properties.exif->insert(tag, valueOf(datum));
            } else if (group == "Image") {
                if (!properties.tiff)
                    properties.tiff = QVariantMap();
                properties.tiff->insert(tag, valueOf(datum));
            } else if (group == "GPSInfo") {
                if (!properties.gps)
                    properties.gps = QVariantMap();
                // The prefix is cut here and put back in write(): "GPSLatitudeRef" becomes
                // "LatitudeRef".
                const QString key = tag.startsWith(QLatin1String("GPS")) ? tag.mid(3) : tag;
                if (key == QLatin1String("Latitude") || key == QLatin1String("Longitude")) {
                    // A position that cannot be computed is left out, though the gps dictionary
                    // itself stays set.
                    if (auto value = degrees(datum))
                        properties.gps->insert(key, *value);
                } else {
                    properties.gps->insert(key, valueOf(datum));
                }
            }
        }
        return properties;
    } catch (...) {
        return std::nullopt;
    }
}

bool PictureMetadata::write(const QString& path, const Properties& properties)
{
    quietOnce();
    try {
        auto image = Exiv2::ImageFactory::open(path.toStdString());
        if (!image.get())
            return false;
        // Must come before any change: writeMetadata() stores what the image holds in memory, so
        // tags that were not loaded would be lost.
        image->readMetadata();
        Exiv2::ExifData& data = image->exifData();
        // Text is parsed by exiv2 for the key's tag; numbers become thousandths, so 2.8 is stored
        // as 2800/1000 and finer digits are rounded away.
        auto put = [&data](const std::string& key, const QVariant& value) {
            if (value.typeId() == QMetaType::QString)
                data[key] = value.toString().toStdString();
            else if (value.canConvert<double>())
                data[key] = Exiv2::Rational(int(std::lround(value.toDouble() * 1000)), 1000);
        };
        if (properties.exif) {
            for (auto it = properties.exif->cbegin(); it != properties.exif->cend(); ++it) {
                if (it.key() == QLatin1String("UserComment")) {
                    // The "charset=" prefix is exiv2's own syntax: it is turned into the
                    // character-set mark and does not become part of the comment.
                    Exiv2::CommentValue comment("charset=Ascii " + it.value().toString().toStdString());
                    data["Exif.Photo.UserComment"].setValue(&comment);
                } else {
                    put("Exif.Photo." + it.key().toStdString(), it.value());
                }
            }
        }
        if (properties.tiff) {
            for (auto it = properties.tiff->cbegin(); it != properties.tiff->cend(); ++it) {
                // Orientation is a 16-bit integer tag, so it must not go through put(), which
                // would make it a rational.
                if (it.key() == QLatin1String("Orientation"))
                    data["Exif.Image.Orientation"] = uint16_t(it.value().toInt());
                else
                    put("Exif.Image." + it.key().toStdString(), it.value());
            }
        }
        if (properties.gps) {
            // The version tag is four bytes, so a byte value is built explicitly. It is written
            // whenever a gps dictionary is given, even an empty one.
            Exiv2::Value::AutoPtr version = Exiv2::Value::create(Exiv2::unsignedByte);
            version->read("2 2 0 0");
            data["Exif.GPSInfo.GPSVersionID"].setValue(version.get());
            for (auto it = properties.gps->cbegin(); it != properties.gps->cend(); ++it) {
                const std::string key = "Exif.GPSInfo.GPS" + it.key().toStdString();
                if (it.key() == QLatin1String("Latitude") || it.key() == QLatin1String("Longitude")) {
                    Exiv2::Value::AutoPtr value = Exiv2::Value::create(Exiv2::unsignedRational);
                    value->read(rationalDegrees(it.value().toDouble()));
                    data[key].setValue(value.get());
                } else {
                    data[key] = it.value().toString().toStdString();
                }
            }
        }
        image->writeMetadata();
        return true;
    } catch (...) {
        return false;
    }
}
