#pragma once

#include "core/DariVado.h"

#include <QImage>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>

// The small pictures that stand for files on screen. For a file and the frame it
// will fill it finds the best picture it can (the picture itself, a drawn first
// page of a text file, a preview, or the file type's icon on a card) and keeps
// it in memory for the life of the process. Call load() on the main thread.
namespace Thumbnails {

enum class Look {
    fill,    // cropped to the frame's aspect around the centre
    pageTop, // a page taller than 1.1 times its width: cropped keeping the top edge
    card,    // drawn for the frame already: shown whole
};

using Done = std::function<void(const QImage&, Look)>;

// Answers at once from memory when it can, else later on the main thread, once
// for every picture delivered (an icon card first, then the preview), or never.
void load(const QString& path, DariVado::Kind kind, QSizeF box, Done done);
// The icon centred on a transparent canvas of box × scale pixels, in a square of
// 0.62 times its height.
std::optional<QImage> card(const QImage& icon, DariVado::Kind kind, QSizeF box, double scale);
// The part of the picture with the given aspect (width / height), centred, or
// from the top edge.
QImage crop(const QImage& picture, double aspect, bool top);
// The first lines of a text file drawn as a page; none when the file cannot be
// opened or holds only white space.
std::optional<QImage> textPage(const QString& path, QSizeF box, double scale);
// A preview of a file for reading; blocks the calling thread (never the main one).
std::optional<QImage> cloudPreview(const QString& path, int maxPixels);

// Files of linked cloud drives: how to tell them and where their previews come
// from. Until the drives are wired in, no file is remote.
struct RemoteSource {
    std::function<bool(const QString& path)> isRemote;
    std::function<std::optional<QImage>(const QString& path, int maxPixels)> preview;
};
void setRemoteSource(RemoteSource source);

// Where the program's own previews stand in for the desktop's thumbnailer: they
// report an icon card, then a final picture. Replaceable for tests.
struct Representation {
    enum class Kind { icon, lowQuality, thumbnail };
    Kind kind;
    QImage picture;
};
using PreviewGenerator = std::function<void(const QString& path, QSize pixels, double scale, std::function<void(Representation)> report)>;
void setPreviewGenerator(PreviewGenerator generator); // an empty function restores ours

// Forgets every cached picture (tests).
void clearCache();
// The band of a frame in the memory cache.
QString key(const QString& path, QSizeF box);

} // namespace Thumbnails
