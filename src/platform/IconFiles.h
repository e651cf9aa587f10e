#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>

// The freedesktop theme's icons as pictures, found and decoded without QIcon,
// so any thread may make them: QIcon, its loader and the pixmap cache belong
// to the window's thread. The file is chosen and the picture made the way
// Qt 6.4's QIcon::fromTheme(name).pixmap(side) does, so both give the same
// bytes. Where this lookup cannot be sure of that (it would take a scalable
// picture, a name only the folders outside the themes hold, a screen of more
// than one pixel per point, a theme it cannot read), it answers nothing and
// the caller asks QIcon on the window's thread.
namespace IconFiles {

// What the window's thread knows of the themes and its pixmaps, as plain values.
struct Setting {
    QString theme;
    QString fallbackTheme;
    QStringList searchPaths;
    QStringList fallbackPaths;
    qreal pixelRatio = 1;
    // The formats a pixmap made from an opaque picture, and from one with
    // see-through pixels, keeps its pixels in.
    QImage::Format opaqueFormat = QImage::Format_Invalid;
    QImage::Format alphaFormat = QImage::Format_Invalid;
};

// The setting now; on the window's thread only.
Setting current();

struct Answer {
    // The picture of the first name the themes have (a null picture when none
    // has one); none when the lookup is not sure, and then `why` says so.
    std::optional<QImage> picture;
    QString why;
};

// The icon of the first of `names` the themes know, as a pixmap of side × side
// would hold it. Safe on any thread; the themes' index files and the pictures
// made are kept for the life of the process.
Answer picture(const Setting& setting, const QStringList& names, int side);

} // namespace IconFiles
