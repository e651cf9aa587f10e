/*
 * Parks pictures as bare pixel bytes in one scratch file and reads them back on request. A put
 * looks for a live slot with the picture's key, else reserves a place under the lock, writes the
 * pixels with the lock released, and only then publishes the slot. Squares share that slot, and
 * its destructor gives the place back for a later picture of the same byte count. Each parked slot
 * also holds the file's bookkeeping alive, so squares stay readable after the shelf is destroyed.
 */
#include "reading/SquareShelf.h"

#include "platform/PrivateFolder.h"
#include "platform/ScratchFile.h"

#include <QHash>
#include <QLoggingCategory>
#include <mutex>
#include <optional>
#include <vector>

namespace {
Q_LOGGING_CATEGORY(lcShelf, "com.varnok.tresk.squares")
}

// The lock guards the bookkeeping only: reads and writes name their place, so
// the window's thread never waits for a worker's write to reach the disk.
struct SquareShelf::File {
    std::mutex mutex;
    std::optional<ScratchFile> file; // set once, before the first square is on it
    bool opened = false;             // an open was tried
    bool broken = false;         // a write failed: later squares stay in memory
    // Where the next new place starts; it only grows, as freed places are reused rather than cut
    // off.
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
    // A copy would hand the same place back twice.
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    // Takes the mutex, so the last copy of a parked square must not be dropped while that mutex is
    // held.
    ~Slot()
    {
        if (!file)
            return;
        const std::lock_guard lock(file->mutex);
        file->freed[bytes].push_back(offset);
        const auto known = file->byKey.constFind(key);
        // Two threads may park one picture at once, and the later slot takes over the key: the
        // entry goes only if no live slot stands behind it.
        if (known != file->byKey.cend() && known->expired())
            file->byKey.erase(known);
    }
};

namespace {

// The scratch file, opened at the first square. Called with the mutex held.
const ScratchFile* openShelf(SquareShelf::File& shelf)
{
    // One try only: after a failure every later call gets null at once, without another attempt or
    // warning.
    if (std::exchange(shelf.opened, true))
        return shelf.file ? &*shelf.file : nullptr;
    const std::optional<QString> folder = PrivateFolder::scratch();
    if (!folder) {
        qCWarning(lcShelf) << "no private scratch folder: squares stay in memory";
        return nullptr;
    }
    QString why;
    shelf.file = ScratchFile::open(*folder, &why);
    if (!shelf.file)
        qCWarning(lcShelf) << "cannot make a scratch file in" << *folder << ":" << why;
    return shelf.file ? &*shelf.file : nullptr;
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
    // The bytes are read straight into the picture, so its buffer must be exactly as long as what
    // was written.
    if (picture.isNull() || picture.sizeInBytes() != slot_->bytes)
        return {};
    QString why;
    if (!slot_->file->file->readAt(slot_->offset, reinterpret_cast<char*>(picture.bits()), slot_->bytes, &why)) {
        qCWarning(lcShelf) << "cannot read a square back:" << why;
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
    auto slot = std::make_shared<Square::Slot>();
    slot->key = picture.cacheKey();
    slot->size = picture.size();
    slot->format = picture.format();
    slot->pixelRatio = picture.devicePixelRatio();
    slot->bytes = picture.sizeInBytes();
    const ScratchFile* file = nullptr;
    {
        const std::lock_guard lock(shelf.mutex);
        if (auto known = shelf.byKey.value(slot->key).lock())
            return Square(std::move(known));
        // The file holds pixels without a colour table, so pictures that have one stay in memory.
        file = shelf.broken || picture.colorCount() > 0 ? nullptr : openShelf(shelf);
        if (!file)
            return Square(picture);
        std::vector<qint64>& places = shelf.freed[slot->bytes];
        // With squares of 16384 bytes, the first two lie at 0 and 16384 and the end is 32768; once
        // the first is gone, a third takes 0 and the end stays.
        if (places.empty()) {
            slot->offset = shelf.end;
            shelf.end += slot->bytes;
        } else {
            slot->offset = places.back();
            places.pop_back();
        }
    }
    QString why;
    // No lock is needed: the place is already reserved, and no other thread can find the slot yet.
    const bool written = file->writeAt(slot->offset, reinterpret_cast<const char*>(picture.constBits()), slot->bytes, &why);
    const std::lock_guard lock(shelf.mutex);
    if (!written) {
        if (!std::exchange(shelf.broken, true))
            qCWarning(lcShelf) << "cannot park a square, keeping squares in memory from now:" << why;
        // Handed back here because the slot has no file set, so its destructor will not do it.
        shelf.freed[slot->bytes].push_back(slot->offset);
        return Square(picture);
    }
    slot->file = file_;
    shelf.byKey.insert(slot->key, slot);
    return Square(std::move(slot));
}

qint64 SquareShelf::fileBytes() const
{
    const std::lock_guard lock(file_->mutex);
    return file_->end;
}
