#pragma once

#include "core/DariVado.h"
#include "reading/SquareShelf.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;
namespace IconFiles {
struct Setting;
}

// The small pictures that stand for files on screen. For a file and the frame it
// will fill it finds the best picture it can (the picture itself, a drawn first
// page of a text file, a preview, or the file type's icon on a card) and keeps
// it in memory for the life of the object (for a square request, only the
// small square, and that on its shelf on disk). Use it on the main thread; the
// pictures are made on the pool it is given.
class Thumbnails {
public:
    enum class Look {
        fill,    // cropped to the frame's aspect around the centre
        pageTop, // a page taller than 1.1 times its width: cropped keeping the top edge
        card,    // drawn for the frame already: shown whole
    };
    using Done = std::function<void(const QImage&, Look)>;
    using SquareDone = std::function<void(const SquareShelf::Square&, Look)>;

    // Files of linked cloud drives: how to tell them and where their previews
    // come from. Without one, no file is remote.
    struct RemoteSource {
        std::function<bool(const QString& path)> isRemote;
        std::function<std::optional<QImage>(const QString& path, int maxPixels)> preview;
    };

    // Where the program's own previews stand in for the desktop's thumbnailer:
    // they report an icon card, then a final picture.
    struct Representation {
        enum class Kind { icon, lowQuality, thumbnail };
        Kind kind;
        QImage picture;
    };
    using PreviewGenerator = std::function<void(const QString& path, QSize pixels, double scale, std::function<void(Representation)> report)>;

    // An empty generator stands for the program's own previews. The pool must
    // outlive the object.
    explicit Thumbnails(QThreadPool& pool, PreviewGenerator generator = {}, RemoteSource remote = {});
    ~Thumbnails();
    Thumbnails(const Thumbnails&) = delete;
    Thumbnails& operator=(const Thumbnails&) = delete;

    // Answers at once from memory when it can, else later on the main thread, once
    // for every picture delivered (an icon card first, then the preview), or never.
    // Nothing is delivered once the object is gone. `done` may be dropped on a
    // worker thread: it may hold guarded pointers, ids and values, not objects
    // only the main thread may free.
    void load(const QString& path, DariVado::Kind kind, QSizeF box, Done done);
    // The same, but each picture comes as its square part (see square) scaled to fit
    // `pixels` a side, made on the worker and parked on the shelf; only the square is kept.
    void loadSquare(const QString& path, DariVado::Kind kind, QSizeF box, int pixels, SquareDone done);
    // A preview of a file for reading; blocks the calling thread (never the main one).
    std::optional<QImage> cloudPreview(const QString& path, int maxPixels) const;
    // Forgets every cached picture.
    void clearCache();

    // The icon centred on a transparent canvas of box × scale pixels, in a square of
    // 0.62 times its height.
    static std::optional<QImage> card(const QImage& icon, DariVado::Kind kind, QSizeF box, double scale);
    // The part of the picture with the given aspect (width / height), centred, or
    // from the top edge.
    static QImage crop(const QImage& picture, double aspect, bool top);
    // The picture as a square: a card whole, else its square part (from the top of a
    // page), scaled smoothly to fit `pixels` a side.
    static QImage square(const QImage& picture, Look look, int pixels);
    // The paper and ink of a drawn text page.
    struct Page {
        QColor paper;
        QColor ink;
    };
    // A light page; and the page of the look the application wears now, so a
    // text file's page is never a white sheet in the dark look.
    static Page lightPage();
    static Page pageForLook();
    // Whether the file's picture is a drawn text page, whose colours follow the look.
    static bool drawsPage(const QString& path, DariVado::Kind kind);
    // The first lines of a text file drawn as a page; none when the file cannot be
    // opened or holds only white space.
    static std::optional<QImage> textPage(const QString& path, QSizeF box, double scale, const Page& colours = lightPage());
    // The band of a frame in the memory cache.
    static QString key(const QString& path, QSizeF box);

    struct Cached {
        QImage picture;
        Look look;
        SquareShelf::Square square; // its small square copy, once one is asked for
    };
    using Memory = QHash<QString, Cached>;
    // Where finished pictures wait for the main thread.
    struct Mailbox;
    struct IconQueue;
    // Who waits for a picture, and at what side its square is made (0: none).
    struct Receiver;

private:
    struct Request;
    struct Work;

    bool isRemote(const QString& path) const;
    // Answers from memory, else hands the request to the workers.
    void fetch(const QString& path, DariVado::Kind kind, QSizeF box, Receiver receiver);
    static void startWaiting(const std::shared_ptr<Work>& work);
    // On a worker: makes the picture, or sends the request back to wait for its
    // type's icon, with the icon's picture when it could make it from the theme's files.
    static void make(const Work& work, Request& request, const IconFiles::Setting& icons);

    QThreadPool& pool_;
    bool ownGenerator_;
    PreviewGenerator generator_;
    RemoteSource remote_;
    // Shared with the deliveries in flight, which drop their picture once the
    // object (and with it the last strong reference) is gone.
    std::shared_ptr<Memory> memory_;
    std::shared_ptr<SquareShelf> shelf_;
    std::shared_ptr<Mailbox> mailbox_;
    std::shared_ptr<IconQueue> icons_;
    std::shared_ptr<Work> work_;
};
