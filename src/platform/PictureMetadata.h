#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

// The camera properties of a picture file through exiv2, as three dictionaries:
// texts stay QString, numbers become double, GPS positions decimal degrees
// (without their hemisphere sign, which the "...Ref" texts carry).
namespace PictureMetadata {

struct Properties {
    std::optional<QVariantMap> exif; // "DateTimeOriginal", "UserComment"
    std::optional<QVariantMap> tiff; // "DateTime", "Make", "Model", "Orientation"
    std::optional<QVariantMap> gps;  // "Latitude", "LatitudeRef", "Longitude", "LongitudeRef"
};

// None when the file is no picture exiv2 knows, or cannot be read.
std::optional<Properties> read(const QString& path);

// Adds the given values to the picture's own metadata (the file must exist and
// be a JPEG, PNG or TIFF). Returns false when nothing could be written.
bool write(const QString& path, const Properties& properties);

} // namespace PictureMetadata
