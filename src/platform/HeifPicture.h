#pragma once

#include <QImage>
#include <QString>
#include <optional>

// HEIC/HEIF pictures through libheif, for when Qt has no image plugin for them.
namespace HeifPicture {

bool isHeif(const QString& path);
// The primary picture, upright, scaled so its longer side is at most maxPixels;
// none when the file cannot be decoded or is unreasonably large.
std::optional<QImage> decode(const QString& path, int maxPixels);

} // namespace HeifPicture
