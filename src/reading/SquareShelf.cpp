#include "reading/SquareShelf.h"

#include "platform/PrivateFolder.h"

#include <QHash>
#include <QLoggingCategory>
#include <QTemporaryFile>
#include <mutex>
#include <vector>

namespace {
Q_LOGGING_CATEGORY(lcShelf, "com.varnok.tresk.squares")
}

struct SquareShelf::File {
    std::mutex mutex;
    std::unique_ptr<QFile> file; // its name is gone: only this process can reach it
    bool opened = false;         // an open was tried
    bool broken = false;         // a write failed: later squares stay in memory
    qint64 end = 0;
    QHash<qint64, std::vector<qint64>> freed; // places of squares that are gone, by their size in bytes
    QHash<qint64, std::weak_ptr<const Square::Slot>> byKey;
};

struct SquareShelf::Square::Slot {
    std::shared_ptr<SquareShelf::File> file; // none: `kept` holds the picture
    QImage kept;
    qint64 key = 0;
    QSize size;
    QImage::Format format = QImage::Format_Invalid;
    double pixelRatio = 1;
    qint64 offset = 0;
    qint64 bytes = 0;

    Slot() = default;
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    ~Slot()
    {
        if (!file)
            return;
        const std::lock_guard lock(file->mutex);
        file->freed[bytes].push_back(offset);
        const auto known = file->byKey.constFind(key);
        if (known != file->byKey.cend() && known->expired())
            file->byKey.erase(known);
    }
};

namespace {

// The scratch file, opened at the first square. Called with the mutex held.
QFile* openShelf(SquareShelf::File& shelf)
{
    if (std::exchange(shelf.opened, true))
        return shelf.file.get();
    const std::optional<QString> folder = PrivateFolder::scratch();
    if (!folder) {
        qCWarning(lcShelf) << "no private scratch folder: squares stay in memory";
        return nullptr;
    }
    auto file = std::make_unique<QTemporaryFile>(*folder + QStringLiteral("/squares-XXXXXX"));
    if (!file->open()) {
        qCWarning(lcShelf) << "cannot make a scratch file in" << *folder << ":" << file->errorString();
        return nullptr;
    }
    // Nothing is left behind, even by a crash.
    if (!QFile::remove(file->fileName()))
        qCWarning(lcShelf) << "cannot remove the name of" << file->fileName();
    file->setAutoRemove(false);
    shelf.file = std::move(file);
    return shelf.file.get();
}

} // namespace

SquareShelf::Square::Square(const QImage& picture)
{
    if (picture.isNull())
        return;
    auto slot = std::make_shared<Slot>();
    slot->kept = picture;
    slot->key = picture.cacheKey();
    slot->size = picture.size();
    slot_ = std::move(slot);
}

SquareShelf::Square::Square(std::shared_ptr<const Slot> slot)
    : slot_(std::move(slot))
{
}

QSize SquareShelf::Square::size() const { return slot_ ? slot_->size : QSize(); }

qint64 SquareShelf::Square::cacheKey() const { return slot_ ? slot_->key : 0; }

QImage SquareShelf::Square::image() const
{
    if (!slot_ || !slot_->file)
        return slot_ ? slot_->kept : QImage();
    QImage picture(slot_->size, slot_->format);
    if (picture.isNull() || picture.sizeInBytes() != slot_->bytes)
        return {};
    File& shelf = *slot_->file;
    const std::lock_guard lock(shelf.mutex);
    if (!shelf.file->seek(slot_->offset) || shelf.file->read(reinterpret_cast<char*>(picture.bits()), slot_->bytes) != slot_->bytes) {
        qCWarning(lcShelf) << "cannot read a square back:" << shelf.file->errorString();
        return {};
    }
    picture.setDevicePixelRatio(slot_->pixelRatio);
    return picture;
}

SquareShelf::SquareShelf()
    : file_(std::make_shared<File>())
{
}

SquareShelf::~SquareShelf() = default;

SquareShelf::Square SquareShelf::put(const QImage& picture)
{
    if (picture.isNull())
        return {};
    File& shelf = *file_;
    const std::lock_guard lock(shelf.mutex);
    if (auto known = shelf.byKey.value(picture.cacheKey()).lock())
        return Square(std::move(known));
    QFile* file = shelf.broken || picture.colorCount() > 0 ? nullptr : openShelf(shelf);
    if (!file)
        return Square(picture);
    auto slot = std::make_shared<Square::Slot>();
    slot->key = picture.cacheKey();
    slot->size = picture.size();
    slot->format = picture.format();
    slot->pixelRatio = picture.devicePixelRatio();
    slot->bytes = picture.sizeInBytes();
    std::vector<qint64>& places = shelf.freed[slot->bytes];
    const bool reused = !places.empty();
    slot->offset = reused ? places.back() : shelf.end;
    if (!file->seek(slot->offset) || file->write(reinterpret_cast<const char*>(picture.constBits()), slot->bytes) != slot->bytes) {
        qCWarning(lcShelf) << "cannot park a square, keeping squares in memory from now:" << file->errorString();
        shelf.broken = true;
        return Square(picture);
    }
    if (reused)
        places.pop_back();
    else
        shelf.end += slot->bytes;
    slot->file = file_;
    shelf.byKey.insert(slot->key, slot);
    return Square(std::move(slot));
}

qint64 SquareShelf::fileBytes() const
{
    const std::lock_guard lock(file_->mutex);
    return file_->end;
}
