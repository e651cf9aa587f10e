#pragma once

#include <QImage>
#include <QString>

// The desktop's icon for a file's type, drawn on the main thread and kept per
// icon name, so thousands of tiles of a few kinds draw it a few times.
namespace FileIcon {

// The icon at `side` pixels; a null image when the theme has none.
QImage forPath(const QString& path, int side);

} // namespace FileIcon
