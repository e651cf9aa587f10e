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
// Writes the picture as a HEIC file (test fixtures); false when no encoder is at hand.
bool write(const QImage& picture, const QString& path);

} // namespace HeifPicture
