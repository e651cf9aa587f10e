#include "reading/Thumbnails.h"

#include "core/Inbox.h"
#include "platform/FileSystem.h"
#include "platform/IconFiles.h"
#include "platform/LoopTurn.h"
#include "platform/MediaFile.h"
#include "platform/PdfFile.h"
#include "reading/Analyzer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <utility>

namespace {

constexpr double bandPoints = 120;
constexpr double oversize = 1.3;
constexpr int textPageBytes = 2000;
constexpr int textPageLines = 7;
constexpr qint64 previewWaitMs = 20000;

double screenScale()
{
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
    return screen ? screen->devicePixelRatio() : 2.0;
}

Thumbnails::Look lookOf(const QImage& picture)
{
    return picture.height() > 1.1 * picture.width() ? Thumbnails::Look::pageTop : Thumbnails::Look::fill;
}

// The line up to its last whole word that fits `width`; a first word too
// long for it is cut with "…".
QString wholeWordsWithin(const QString& line, const QFontMetricsF& metrics, double width)
{
    if (metrics.horizontalAdvance(line) <= width)
        return line;
    for (qsizetype space = line.lastIndexOf(QLatin1Char(' ')); space > 0; space = line.lastIndexOf(QLatin1Char(' '), space - 1)) {
        const QString head = line.left(space);
        if (!head.trimmed().isEmpty() && metrics.horizontalAdvance(head) <= width)
            return head;
    }
    return metrics.elidedText(line, Qt::ElideRight, width);
}

// The two faces of a text page, made for the page itself. Every font made
// anew, and every font a painter or a measure adapts to a page, is looked up
// under Qt's one font lock, which the window's thread takes for every text it
// draws; made once a page, the lines only draw and measure with them.
struct PageFonts {
    QFont heading;
    QFont body;
};

PageFonts pageFontsFor(const QImage& page)
{
    QFont heading = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    heading.setPointSizeF(11);
    heading.setBold(true);
    QFont body = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    body.setPointSizeF(8.5);
    return {QFont(heading, &page), QFont(body, &page)};
}

} // namespace

// Pictures finished on the workers wait here for the main thread. One queued
// drain takes them in slices of a few milliseconds, so a folder of thousands
// of files never holds the window while its pictures arrive.
struct Thumbnails::Receiver {
    Done done;
    SquareDone squareDone;
    int square = 0;
};

struct Thumbnails::Mailbox {
    // A finished picture and what the main thread does with it.
    struct Delivery {
        QImage picture;
        SquareShelf::Square square;
        std::function<void(const QImage& picture, const SquareShelf::Square& square)> arrive;
    };
    // No lock between the workers and the window: a lowered worker holding
    // one without a core would hold the window too. The window hands each
    // delivery back once done, and the workers free them as they put the next.
    Inbox<Delivery> inbox;
    // Where what was handed back is freed once no picture comes to take it;
    // none once the owner is gone. Read and written on the main thread only.
    QThreadPool* pool = nullptr;
    std::atomic<bool> freeing {false}; // such a freeing waits on the pool
};

namespace {

using Mailbox = Thumbnails::Mailbox;
using Delivery = Mailbox::Delivery;
using Receiver = Thumbnails::Receiver;

constexpr qint64 drainSliceMs = 6;

// The pictures and squares were made on the workers, and the last copies are
// often the drain's own (a square request keeps no picture). Freed on the
// window's thread, they would take the heap of the thread that made them and
// the square shelf's lock, either of which a lowered worker may hold.
void freeHandedBackSoon(const std::shared_ptr<Mailbox>& box)
{
    if (box->pool && !box->freeing.exchange(true))
        box->pool->start([box] {
            box->freeing = false;
            box->inbox.freeGivenBack();
        });
}

void drain(const std::shared_ptr<Mailbox>& box)
{
    QElapsedTimer slice;
    slice.start();
    bool took = false;
    while (true) {
        if (took && (slice.elapsed() >= drainSliceMs || LoopTurn::spent())) {
            // The rest on a timer: the loop runs timers only once no posted
            // event waits, so a posted drain after drain would hold the
            // window's animations and paints until the last picture.
            QTimer::singleShot(1, QCoreApplication::instance(), [box] { drain(box); });
            return;
        }
        Inbox<Delivery>::Item* next = box->inbox.next();
        if (!next) {
            if (box->inbox.rest())
                freeHandedBackSoon(box); // the pictures have stopped coming: no worker will
            else
                QTimer::singleShot(1, QCoreApplication::instance(), [box] { drain(box); }); // one came as it went to rest
            return;
        }
        took = true;
        Delivery& delivery = next->value;
        delivery.arrive(delivery.picture, delivery.square);
        // Whole: the worker made the delivery's work too, and the receivers
        // keep only guarded pointers, ids and keys, safe to drop on any thread.
        box->inbox.give(next);
    }
}

// A burst of deliveries wakes the window once: a posted call each would
// all run in one pass of its loop, however long they took together.
void post(const std::shared_ptr<Mailbox>& box, Delivery delivery)
{
    if (box->inbox.put(std::move(delivery)))
        QMetaObject::invokeMethod(QCoreApplication::instance(), [box] { drain(box); }, Qt::QueuedConnection);
}

// The memory is read and written on the main thread only.
struct MemoryRef {
    std::weak_ptr<Thumbnails::Memory> memory;
    std::shared_ptr<Mailbox> mailbox;
    std::shared_ptr<SquareShelf> shelf;
};

// Every file of a type shows the same icon card. Made once per icon, frame
// and size and shared by all of them, instead of once per file: a big folder
// would keep thousands of equal pictures, and the map would draw a sprite of each.
struct CardShelf {
    std::mutex mutex;
    QHash<QString, QImage> pictures;
};

CardShelf& cardShelf()
{
    static CardShelf shelf;
    return shelf;
}

QImage shelved(const QString& key, const std::function<QImage()>& make)
{
    CardShelf& shelf = cardShelf();
    {
        const std::lock_guard lock(shelf.mutex);
        if (const auto found = shelf.pictures.constFind(key); found != shelf.pictures.constEnd())
            return *found;
    }
    const QImage made = make();
    const std::lock_guard lock(shelf.mutex);
    // Two workers may make the same card at once: the first one kept is everyone's.
    return *shelf.pictures.insert(key, shelf.pictures.value(key, made));
}

QImage sharedCard(const QImage& icon, QSizeF box, double scale)
{
    const QString key = QStringLiteral("card|%1|%2|%3|%4").arg(icon.cacheKey()).arg(box.width()).arg(box.height()).arg(scale);
    return shelved(key, [&] { return Thumbnails::card(icon, DariVado::Kind::other, box, scale).value_or(QImage()); });
}

QImage sharedSquare(const QImage& card, int pixels)
{
    const QString key = QStringLiteral("square|%1|%2").arg(card.cacheKey()).arg(pixels);
    return shelved(key, [&] { return Thumbnails::square(card, Thumbnails::Look::card, pixels); });
}

// `shared`: the picture is a shelved card, and its square is shelved too.
void deliver(const MemoryRef& ref, const QString& key, const QImage& picture, Thumbnails::Look look, bool final,
             const Receiver& receiver, bool shared = false)
{
    // Made here, on the worker: thousands of map dots ask for one at once.
    SquareShelf::Square square;
    if (receiver.square > 0)
        square = ref.shelf->put(shared ? sharedSquare(picture, receiver.square) : Thumbnails::square(picture, look, receiver.square));
    auto arrive = [memory = ref.memory, key, look, final, receiver](const QImage& picture, const SquareShelf::Square& square) {
        const std::shared_ptr<Thumbnails::Memory> held = memory.lock();
        if (!held)
            return; // its owner is gone, and the frame with it
        Thumbnails::Memory& cache = *held;
        const auto known = cache.constFind(key);
        // A card never replaces a real picture.
        if (known != cache.constEnd() && known->look != Thumbnails::Look::card && look == Thumbnails::Look::card)
            return;
        if (final || known == cache.constEnd()) {
            // A square request keeps only its square: the map asks one for every
            // file, and thousands of whole pictures beside their squares were
            // most of a big folder's memory. A picture someone asked for stays.
            Thumbnails::Cached kept {receiver.square > 0 ? QImage() : picture, look, square};
            if (known != cache.constEnd() && known->look == look) {
                if (kept.picture.isNull())
                    kept.picture = known->picture;
                if (kept.square.isNull())
                    kept.square = known->square;
            }
            cache.insert(key, kept);
        }
        if (receiver.done)
            receiver.done(picture, look);
        if (receiver.squareDone)
            receiver.squareDone(square, look);
    };
    post(ref.mailbox, {picture, square, std::move(arrive)});
}

// The file types' icons as pictures, one per icon name. Icons and pixmaps
// belong to the main thread, which makes each once; the workers look them up
// here, under the lock the main thread takes only to put a new one.
struct IconShelf {
    std::mutex mutex;
    QHash<QString, QImage> made;
};

IconShelf& madeIcons()
{
    static IconShelf shelf;
    return shelf;
}

// The picture of the icon named so, once the main thread has made it (it may
// be a null picture: the theme had none).
std::optional<QImage> madeIcon(const QString& name)
{
    IconShelf& shelf = madeIcons();
    const std::lock_guard lock(shelf.mutex);
    const auto known = shelf.made.constFind(name);
    return known == shelf.made.constEnd() ? std::nullopt : std::optional<QImage>(*known);
}

// A file type's icon: the name it is kept under at a side, the names the
// theme knows it by (the type's own, then its family's), and its picture when
// a worker could make it.
struct TypeIcon {
    QString name;
    QString own;
    QString family;
    std::optional<QImage> made;
};

// Asked on the workers, as the type database matches every file's name
// against its patterns under a lock of its own: the main thread, which makes
// the icons, is handed the theme's names and never waits for that lock while
// a worker that lost its core holds it.
TypeIcon typeIcon(const QString& path, int side)
{
    const QMimeDatabase types;
    const QMimeType type = types.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    return {type.name() + QLatin1Char('@') + QString::number(side), type.iconName(), type.genericIconName(), std::nullopt};
}

QStringList themeNames(const TypeIcon& wanted) { return {wanted.own, wanted.family, QStringLiteral("text-x-generic")}; }

// Keeps the picture a worker made, else loads it from the theme; true when it
// had to load it (milliseconds, against microseconds to keep one).
bool makeIcon(const TypeIcon& wanted, int side)
{
    if (QThread::currentThread() != QCoreApplication::instance()->thread() || madeIcon(wanted.name))
        return false;
    QImage picture;
    if (wanted.made) {
        picture = *wanted.made;
    } else {
        for (const QString& name : themeNames(wanted))
            if (const QIcon icon = QIcon::fromTheme(name); !icon.isNull()) {
                picture = icon.pixmap(side, side).toImage();
                break;
            }
    }
    IconShelf& shelf = madeIcons();
    const std::lock_guard lock(shelf.mutex);
    shelf.made.insert(wanted.name, picture);
    return !wanted.made;
}

constexpr int iconSide = 256;
constexpr qint64 iconSliceMs = 4;

} // namespace

// Requests waiting for their file type's icon. Loading one from the theme
// takes milliseconds, and a big folder's first dots ask for every type at
// once: the workers make what pictures they can, the rest are loaded here one
// per pass of the event loop, and the requests they held go on in short slices.
struct Thumbnails::IconQueue {
    std::deque<TypeIcon> toMake;
    QHash<QString, std::vector<std::function<void()>>> waiting;
    std::deque<std::function<void()>> ready;
    bool posted = false;
};

namespace {

void workIcons(const std::weak_ptr<Thumbnails::IconQueue>& weak);

void postIconWork(const std::shared_ptr<Thumbnails::IconQueue>& queue)
{
    if (std::exchange(queue->posted, true))
        return;
    std::weak_ptr<Thumbnails::IconQueue> weak = queue;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [weak] { workIcons(weak); }, Qt::QueuedConnection);
}

// The queue lives as long as its Thumbnails: a request run here finds its owner alive.
void workIcons(const std::weak_ptr<Thumbnails::IconQueue>& weak)
{
    const std::shared_ptr<Thumbnails::IconQueue> queue = weak.lock();
    if (!queue)
        return;
    queue->posted = false;
    QElapsedTimer slice;
    slice.start();
    // Pictures made on the workers are only kept; one loaded here ends the pass.
    while (!queue->toMake.empty() && slice.elapsed() < iconSliceMs) {
        const TypeIcon wanted = queue->toMake.front();
        queue->toMake.pop_front();
        const bool loaded = makeIcon(wanted, iconSide);
        for (std::function<void()>& request : queue->waiting.take(wanted.name))
            queue->ready.push_back(std::move(request));
        if (loaded)
            break;
    }
    bool first = true;
    while (!queue->ready.empty() && (std::exchange(first, false) || (slice.elapsed() < iconSliceMs && !LoopTurn::spent()))) {
        const std::function<void()> request = std::move(queue->ready.front());
        queue->ready.pop_front();
        request();
        if (weak.expired())
            return;
    }
    if (!queue->toMake.empty() || !queue->ready.empty())
        postIconWork(queue);
}

// The program's own previews: the best picture it can make of the contents (a
// PDF's first page, a video frame, a picture). The icon card comes first, from
// the main thread (see systemPreview).
void ownPreview(const QString& path, QSize pixels, double, const std::function<void(Thumbnails::Representation)>& report)
{
    const int budget = std::max(pixels.width(), pixels.height());
    QImage picture;
    if (path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
        picture = PdfFile(path).pagePicture(0, budget);
    } else if (DariVado::kindOf(path) == DariVado::Kind::video) {
        MediaFile movie(path);
        const double at = movie.duration().value_or(0) * 0.1;
        picture = movie.frameAt(at, budget, 1.0).value_or(QImage());
    } else if (const std::optional<QImage> thumb = Analyzer::thumbnail(path, budget)) {
        picture = *thumb;
    }
    if (!picture.isNull())
        report({Thumbnails::Representation::Kind::thumbnail, picture});
}

// Asks the preview generator, on the worker that calls it. Takes no object: a
// worker may outlive the Thumbnails that asked it.
void systemPreview(const Thumbnails::PreviewGenerator& generate, const MemoryRef& memory, const QString& path, const QString& key,
                   QSizeF box, double scale, const Receiver& done, const QImage& icon)
{
    using Representation = Thumbnails::Representation;
    const QSize pixels(int(oversize * box.width() * scale), int(1.6 * box.height() * scale));
    if (!icon.isNull())
        if (const QImage card = sharedCard(icon, box, scale); !card.isNull())
            deliver(memory, key, card, Thumbnails::Look::card, false, done, true);
    generate(path, pixels, scale, [=](Representation shown) {
        if (shown.picture.isNull())
            return;
        if (shown.kind == Representation::Kind::icon) {
            if (const std::optional<QImage> card = Thumbnails::card(shown.picture, DariVado::Kind::other, box, scale))
                deliver(memory, key, *card, Thumbnails::Look::card, false, done);
            return;
        }
        deliver(memory, key, shown.picture, lookOf(shown.picture), shown.kind == Representation::Kind::thumbnail, done);
    });
}

bool looksLikeText(const QString& path, DariVado::Kind kind)
{
    if (kind == DariVado::Kind::text || kind == DariVado::Kind::code)
        return true;
    const QString extension = FileName::extension(FileName::lastComponent(path)).toLower();
    return extension == QLatin1String("csv") || extension == QLatin1String("tsv") || extension == QLatin1String("md")
        || extension == QLatin1String("markdown");
}

constexpr size_t requestsPerJob = 16;

} // namespace

// One picture asked for, as a worker makes it.
struct Thumbnails::Request {
    QString path;
    DariVado::Kind kind;
    QSizeF box;
    double scale = 1;
    Page page;
    bool text = false;
    bool remote = false;
    QString cacheKey;
    Receiver receiver;
};

// What the workers need to make any picture, and the requests waiting for
// them: they go to the pool up to 16 to a job, as a job each took the pool's
// lock on the window's thread for every dot of a big map.
struct Thumbnails::Work {
    QThreadPool* pool = nullptr; // none once the owner is gone
    std::weak_ptr<Memory> memory;
    std::shared_ptr<Mailbox> mailbox;
    std::shared_ptr<SquareShelf> shelf;
    PreviewGenerator generate;
    bool ownGenerator = false;
    RemoteSource remote;
    // A request whose type's icon is not made yet goes back to its owner
    // through the queue, which lives as long as the owner.
    std::weak_ptr<IconQueue> icons;
    Thumbnails* owner = nullptr;
    // Read and written on the main thread only.
    std::vector<Request> waiting;
    bool posted = false;
};

Thumbnails::Thumbnails(QThreadPool& pool, PreviewGenerator generator, RemoteSource remote)
    : pool_(pool)
    , ownGenerator_(!generator)
    , generator_(generator ? std::move(generator) : PreviewGenerator(&ownPreview))
    , remote_(std::move(remote))
    , memory_(std::make_shared<Memory>())
    , shelf_(std::make_shared<SquareShelf>())
    , mailbox_(std::make_shared<Mailbox>())
    , icons_(std::make_shared<IconQueue>())
    , work_(std::make_shared<Work>())
{
    mailbox_->pool = &pool_;
    *work_ = Work {&pool_, memory_, mailbox_, shelf_, generator_, ownGenerator_, remote_, icons_, this, {}, false};
}

// Deliveries and jobs in flight keep the mailbox and the work; the pool may
// go before them, and what waits for it is dropped.
Thumbnails::~Thumbnails()
{
    mailbox_->pool = nullptr;
    work_->pool = nullptr;
    work_->waiting.clear();
}

bool Thumbnails::isRemote(const QString& path) const { return remote_.isRemote && remote_.isRemote(path); }

QString Thumbnails::key(const QString& path, QSizeF box)
{
    return path + QLatin1Char('|') + QString::number(int(std::max(box.width(), box.height()) / bandPoints));
}

void Thumbnails::load(const QString& path, DariVado::Kind kind, QSizeF box, Done done)
{
    fetch(path, kind, box, Receiver {std::move(done), {}, 0});
}

void Thumbnails::loadSquare(const QString& path, DariVado::Kind kind, QSizeF box, int pixels, SquareDone done)
{
    fetch(path, kind, box, Receiver {{}, std::move(done), std::max(1, pixels)});
}

QImage Thumbnails::square(const QImage& picture, Look look, int pixels)
{
    if (picture.isNull())
        return picture;
    const QImage part = look == Look::card ? picture : crop(picture, 1, look == Look::pageTop);
    return part.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void Thumbnails::fetch(const QString& path, DariVado::Kind kind, QSizeF box, Receiver receiver)
{
    const double scale = screenScale();
    const bool text = looksLikeText(path, kind);
    // A text page is drawn in the look's colours: each look keeps its own.
    const Page page = text ? pageForLook() : lightPage();
    const QString cacheKey = text ? key(path, box) + QLatin1Char('|') + page.paper.name() : key(path, box);
    const auto held = memory_->find(cacheKey);
    const int squarePixels = receiver.square;
    const auto fits = [squarePixels](QSize square) { return square.width() == squarePixels || square.height() == squarePixels; };
    // Only a square may be kept: another side or the whole picture is made again.
    if (held != memory_->end() && (squarePixels > 0 ? fits(held->square.size()) || !held->picture.isNull() : !held->picture.isNull())) {
        if (squarePixels > 0 && !fits(held->square.size()))
            held->square = shelf_->put(square(held->picture, held->look, squarePixels));
        if (receiver.done)
            receiver.done(held->picture, held->look);
        if (receiver.squareDone)
            receiver.squareDone(held->square, held->look);
        return;
    }
    // Everything else, the file type's icon first, is found on a worker.
    work_->waiting.push_back({path, kind, box, scale, page, text, isRemote(path), cacheKey, std::move(receiver)});
    if (work_->waiting.size() >= requestsPerJob * size_t(std::max(1, pool_.maxThreadCount()))) {
        startWaiting(work_);
    } else if (!std::exchange(work_->posted, true)) {
        // The rest of this pass's requests join it.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak = std::weak_ptr<Work>(work_)] {
                if (const std::shared_ptr<Work> work = weak.lock()) {
                    work->posted = false;
                    startWaiting(work);
                }
            },
            Qt::QueuedConnection);
    }
}

void Thumbnails::startWaiting(const std::shared_ptr<Work>& work)
{
    if (!work->pool || work->waiting.empty())
        return;
    // Shared out over the pool's threads, so a few pictures are still made side by side.
    std::vector<Request> waiting;
    waiting.swap(work->waiting);
    const size_t threads = size_t(std::max(1, work->pool->maxThreadCount()));
    const size_t perJob = std::clamp((waiting.size() + threads - 1) / threads, size_t(1), requestsPerJob);
    // The icon theme as the window reads it now, for the workers to find its files.
    const auto icons = std::make_shared<const IconFiles::Setting>(IconFiles::current());
    for (size_t first = 0; first < waiting.size(); first += perJob) {
        const auto from = waiting.begin() + qsizetype(first);
        std::vector<Request> job(std::make_move_iterator(from), std::make_move_iterator(from + qsizetype(std::min(perJob, waiting.size() - first))));
        work->pool->start([work, icons, job = std::move(job)]() mutable {
            for (Request& request : job)
                make(*work, request, *icons);
        });
    }
}

void Thumbnails::make(const Work& work, Request& request, const IconFiles::Setting& icons)
{
    QImage icon;
    if (work.ownGenerator || request.remote) {
        TypeIcon wanted = typeIcon(request.path, iconSide);
        const std::optional<QImage> made = madeIcon(wanted.name);
        if (!made) {
            // The main thread keeps the icons: one made here from the theme's
            // files it only keeps, the others it loads one per pass of its loop: the
            // dot or tile stays plain a moment longer instead of holding the window.
            // The request goes back with the pictures, which the window takes in slices.
            wanted.made = IconFiles::picture(icons, themeNames(wanted), iconSide).picture;
            auto wait = [icons = work.icons, owner = work.owner, wanted, request = std::move(request)](const QImage&, const SquareShelf::Square&) mutable {
                const std::shared_ptr<IconQueue> queue = icons.lock();
                if (!queue)
                    return; // its owner is gone
                auto& waiting = queue->waiting[wanted.name];
                if (waiting.empty())
                    queue->toMake.push_back(wanted);
                waiting.push_back([owner, request = std::move(request)] { owner->fetch(request.path, request.kind, request.box, request.receiver); });
                postIconWork(queue);
            };
            post(work.mailbox, {QImage(), {}, std::move(wait)});
            return;
        }
        icon = *made;
    }
    const QString& path = request.path;
    const QString& cacheKey = request.cacheKey;
    const QSizeF box = request.box;
    const double scale = request.scale;
    const Receiver& done = request.receiver;
    const MemoryRef memory {work.memory, work.mailbox, work.shelf};
    const int budget = int(std::max(box.width(), box.height()) * scale * oversize);
    const auto preview = [&] { systemPreview(work.generate, memory, path, cacheKey, box, scale, done, work.ownGenerator ? icon : QImage()); };

    if (request.remote) {
        const std::optional<QImage> shown = work.remote.preview ? work.remote.preview(path, budget) : std::nullopt;
        if (shown && !shown->isNull()) {
            deliver(memory, cacheKey, *shown, lookOf(*shown), true, done);
            return;
        }
        if (!icon.isNull())
            if (const std::optional<QImage> card = Thumbnails::card(icon, request.kind, box, scale))
                deliver(memory, cacheKey, *card, Look::card, false, done);
        return;
    }
    if (FileSystem::isCloudOnly(path)) {
        preview();
        return;
    }
    if (request.text) {
        if (const std::optional<QImage> drawn = textPage(path, box, scale, request.page))
            deliver(memory, cacheKey, *drawn, Look::card, true, done);
        else
            preview();
        return;
    }
    if (!DariVado::isPicture(request.kind)) {
        preview();
        return;
    }
    if (const std::optional<QImage> picture = Analyzer::thumbnail(path, budget))
        deliver(memory, cacheKey, *picture, Look::fill, true, done);
    else
        preview();
}

std::optional<QImage> Thumbnails::card(const QImage& icon, DariVado::Kind, QSizeF box, double scale)
{
    const int width = int(box.width() * scale), height = int(box.height() * scale);
    if (width <= 0 || height <= 0 || icon.isNull())
        return std::nullopt;
    QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return std::nullopt;
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double side = 0.62 * height;
    painter.drawImage(QRectF((width - side) / 2, (height - side) / 2, side, side), icon);
    painter.end();
    return canvas;
}

QImage Thumbnails::crop(const QImage& picture, double aspect, bool top)
{
    const double W = picture.width(), H = picture.height();
    if (picture.isNull() || !(aspect > 0))
        return picture;
    QRectF r;
    if (aspect < W / H)
        r = QRectF((W - aspect * H) / 2, 0, aspect * H, H);
    else
        r = QRectF(0, top ? 0 : (H - W / aspect) / 2, W, W / aspect);
    const int left = int(std::floor(r.left())), upper = int(std::floor(r.top()));
    const int right = int(std::ceil(r.right())), lower = int(std::ceil(r.bottom()));
    const QImage part = picture.copy(left, upper, right - left, lower - upper);
    return part.isNull() ? picture : part;
}

Thumbnails::Page Thumbnails::lightPage() { return {QColor::fromRgbF(0.98f, 0.98f, 0.97f), QColor::fromRgbF(0.15f, 0.16f, 0.20f)}; }

bool Thumbnails::drawsPage(const QString& path, DariVado::Kind kind) { return looksLikeText(path, kind); }

Thumbnails::Page Thumbnails::pageForLook()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return lightPage();
    // The application's palette wears the look: in a dark window the page is
    // the raised surface's colour, a step lighter than the well it lies in.
    const QPalette palette = QGuiApplication::palette();
    const QColor window = palette.color(QPalette::Window);
    if (window.lightness() >= 128)
        return lightPage();
    return {window, palette.color(QPalette::Text)};
}

std::optional<QImage> Thumbnails::textPage(const QString& path, QSizeF box, double scale, const Page& colours)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(textPageBytes);
    file.close();
    QString text = QString::fromUtf8(bytes);
    text.replace(QLatin1Char(','), QStringLiteral(",  "));
    if (text.trimmed().isEmpty())
        return std::nullopt;

    const int width = int(box.width() * scale), height = int(box.height() * scale);
    if (width <= 0 || height <= 0)
        return std::nullopt;
    QImage page(width, height, QImage::Format_ARGB32_Premultiplied);
    page.setDevicePixelRatio(scale);
    QPainter painter(&page);
    painter.fillRect(QRectF(0, 0, box.width(), box.height()), colours.paper);
    painter.setPen(colours.ink);
    const QStringList lines = text.split(QLatin1Char('\n'));
    const PageFonts fonts = pageFontsFor(page);
    bool bodySet = false;
    double y = 30;
    for (int i = 0; i < std::min<int>(textPageLines, int(lines.size())); ++i) {
        QString line = lines[i];
        const bool heading = i == 0 && line.startsWith(QLatin1Char('#'));
        if (heading) {
            int start = 0;
            while (start < line.size() && (line[start] == QLatin1Char('#') || line[start] == QLatin1Char(' ')))
                ++start;
            line = line.mid(start);
        }
        const QFont& font = heading ? fonts.heading : fonts.body;
        const double advance = heading ? 17 : 12;
        // The painter makes a font of its own from each one it is given: it is given each face once.
        if (heading || !std::exchange(bodySet, true))
            painter.setFont(font);
        // A heading is taller than its line box: it may run below it, never be cut at its top.
        // A long line ends with its last whole word inside the page's margins.
        const double room = box.width() - 20;
        painter.drawText(QRectF(10, y, room, 14), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
            wholeWordsWithin(line, QFontMetricsF(font, &page), room));
        y += advance;
    }
    painter.end();
    return page;
}

std::optional<QImage> Thumbnails::cloudPreview(const QString& path, int maxPixels) const
{
    if (isRemote(path))
        return remote_.preview ? remote_.preview(path, maxPixels) : std::nullopt;
    // One answer, waited for at most 20 s; a late one is dropped.
    struct Box {
        std::mutex mutex;
        std::condition_variable ready;
        std::optional<QImage> picture;
        bool done = false;
    };
    auto box = std::make_shared<Box>();
    const PreviewGenerator generate = generator_;
    pool_.start([=] {
        generate(path, QSize(maxPixels, maxPixels), 1.0, [box](Representation shown) {
            if (shown.kind != Representation::Kind::thumbnail)
                return;
            std::lock_guard guard(box->mutex);
            if (box->done)
                return;
            if (!shown.picture.isNull())
                box->picture = shown.picture;
            box->done = true;
            box->ready.notify_all();
        });
        std::lock_guard guard(box->mutex);
        box->done = true; // the generator had nothing to give
        box->ready.notify_all();
    });
    std::unique_lock lock(box->mutex);
    box->ready.wait_for(lock, std::chrono::milliseconds(previewWaitMs), [&] { return box->done; });
    box->done = true;
    return box->picture;
}

void Thumbnails::clearCache() { memory_->clear(); }
