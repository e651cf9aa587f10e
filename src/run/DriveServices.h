#pragma once

#include "reading/Thumbnails.h"

#include <QImage>
#include <QString>
#include <optional>

// What reading and the thumbnails need of linked drives, made from the remote
// catalog: which paths are a drive's, and their provider's previews. Previews
// block on the provider; never on the window's thread.
namespace DriveServices {

// The catalog's preview of a file of a linked drive; none for any other path.
std::optional<QImage> preview(const QString& path, int maxPixels);
// The remote source of a Thumbnails.
Thumbnails::RemoteSource pictures();

} // namespace DriveServices
