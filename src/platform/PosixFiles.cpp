/*
 * Reads folders and file attributes through direct system calls. eachName() holds the loop that
 * opens a folder and walks its names; eachEntry(), count() and names() pass it a visitor, and
 * list() collects what eachEntry() yields. typedNames() walks on its own because it needs the type
 * stored in the directory record. Attributes come from statAt(), relative to the open folder or,
 * for a plain path, to the working directory. inParts() and preferLargePages() stand apart as
 * helpers for bulk work.
 */
#include "platform/PosixFiles.h"

#include "platform/FileSystem.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PosixFiles {

namespace {

// Nanoseconds are cut to whole milliseconds: 5 s and 250,000,000 ns give 5250.
QDateTime fromStatx(const struct statx_timestamp& time)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000, Qt::UTC);
}

// Describes the entry itself, not a link's target. The times are filled only when the returned
// mask says the file system supplied them, so a missing birth time stays unset instead of becoming
// 1970.
std::optional<Stat> statAt(int dirfd, const char* name)
{
    struct statx info {};
    const unsigned mask = STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME;
    if (statx(dirfd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, &info) != 0)
        return std::nullopt;
    Stat stat;
    stat.isDirectory = S_ISDIR(info.stx_mode);
    stat.isSymlink = S_ISLNK(info.stx_mode);
    stat.size = qint64(info.stx_size);
    if (info.stx_mask & STATX_MTIME)
        stat.modified = fromStatx(info.stx_mtime);
    if (info.stx_mask & STATX_BTIME)
        stat.created = fromStatx(info.stx_btime);
    // Only bits the file system declares it supports are considered; elsewhere the entry counts as
    // not locked.
    const auto lockBits = info.stx_attributes_mask & (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND);
    stat.isImmutable = (info.stx_attributes & lockBits) != 0;
    if (stat.isSymlink) {
        // The one call here that follows the link. A dangling link fails it and so does not count
        // as leading to a folder.
        struct stat target {};
        stat.linksToDirectory = fstatat(dirfd, name, &target, 0) == 0 && S_ISDIR(target.st_mode);
    }
    return stat;
}

} // namespace

void inParts(size_t count, const std::function<void(size_t begin, size_t end)>& work, QThreadPool* helpers)
{
    // Below 2000 items, or without a pool, the work runs on the calling thread alone.
    const size_t parts = count < 2000 || !helpers ? 1 : size_t(std::max(1, helpers->maxThreadCount()));
    if (parts == 1) {
        work(0, count);
        return;
    }
    std::vector<std::pair<size_t, size_t>> ranges;
    // Each range ends where the next begins, so the rounding leaves no gap or overlap. 2001 items
    // in 4 parts split at 500, 1000 and 1500, the last part taking 501.
    for (size_t p = 0; p < parts; ++p)
        ranges.emplace_back(count * p / parts, count * (p + 1) / parts);
    // Blocking is what makes it valid to capture work by reference. The ranges run at the same
    // time, so work must not share unguarded state between them.
    QtConcurrent::blockingMap(helpers, ranges, [&](const std::pair<size_t, size_t>& range) { work(range.first, range.second); });
}

namespace {

// The visitor gets a borrowed descriptor and a name that holds only until the next readdir, so it
// must copy or decode the name before it returns.
template <typename Visit>
bool eachName(const QString& folder, Visit visit)
{
    const int fd = open(FileSystem::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        // fdopendir takes over the descriptor only when it succeeds; after that closedir closes
        // it, and a second close would be wrong.
        close(fd);
        return false;
    }
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        visit(dirfd(dir), name);
    }
    closedir(dir);
    return true;
}

} // namespace

std::optional<std::vector<Entry>> list(const QString& folder)
{
    std::vector<Entry> entries;
    if (!eachEntry(folder, [&](Entry&& entry) { entries.push_back(std::move(entry)); }))
        return std::nullopt;
    return entries;
}

bool eachEntry(const QString& folder, const std::function<void(Entry&& entry)>& visit)
{
    // An entry whose attributes cannot be read is still passed on, with an empty stat. Asking
    // relative to the open folder also spares resolving the full path for each name.
    return eachName(folder, [&](int fd, const char* name) { visit(Entry {FileSystem::decodeName(name), statAt(fd, name)}); });
}

std::optional<size_t> count(const QString& folder)
{
    size_t entries = 0;
    if (!eachName(folder, [&](int, const char*) { ++entries; }))
        return std::nullopt;
    return entries;
}

void preferLargePages(void* start, size_t bytes)
{
    constexpr uintptr_t large = uintptr_t(2) << 20;
    // The start is rounded up and the end down to 2 MiB, so memory outside the buffer is not
    // touched. A buffer at 0x300000 of 0x700000 bytes gives 0x400000 to 0xA00000, three large
    // pages; one that contains no full large page is left alone.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(start) + large - 1) & ~(large - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + bytes) & ~(large - 1);
    if (end > begin)
        (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

std::optional<std::vector<TypedName>> typedNames(const QString& folder)
{
    std::vector<TypedName> result;
    const int fd = open(FileSystem::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return std::nullopt;
    }
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        bool folderEntry = entry->d_type == DT_DIR;
        // Some file systems do not record the type, and only then is a stat call paid for. If that
        // fails the entry is listed as no folder.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            folderEntry = fstatat(dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
        }
        result.push_back({FileSystem::decodeName(name), folderEntry});
    }
    closedir(dir);
    return result;
}

std::optional<std::vector<QString>> names(const QString& folder)
{
    std::vector<QString> result;
    if (!eachName(folder, [&](int, const char* name) { result.push_back(FileSystem::decodeName(name)); }))
        return std::nullopt;
    return result;
}

std::optional<Stat> stat(const QString& path) { return statAt(AT_FDCWD, FileSystem::encodeName(path).constData()); }

bool exists(const QString& path)
{
    struct stat info {};
    return lstat(FileSystem::encodeName(path).constData(), &info) == 0;
}

} // namespace PosixFiles
