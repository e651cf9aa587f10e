/*
 * Measures and deletes directory entries with lstat and nftw. The two tree walks hand each entry
 * to a callback, which reports back through thread-local variables that the starting function sets
 * up beforehand. Both callbacks return 0 even for entries they cannot handle, because any other
 * value would end the walk.
 */
#include "platform/DiskUsage.h"

#include "platform/FileSystem.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

namespace DiskUsage {

namespace {

// nftw takes a plain callback, so the walks keep their running state here;
// thread_local lets two walks run at once on different threads.
thread_local qint64 walkTotal = 0;
thread_local const char* walkRoot = nullptr;
thread_local bool walkFailed = false;

int addEntry(const char* path, const struct stat* info, int type, struct FTW*)
{
    // nftw also reports the starting folder, under the very path it was given, so comparing text
    // is enough to skip it.
    if (walkRoot && std::string_view(path) == walkRoot)
        return 0;
    if (type != FTW_NS) // an entry that cannot be read counts 0
        walkTotal += qint64(info->st_blocks) * 512;
    return 0;
}

int removeEntry(const char* path, const struct stat*, int type, struct FTW*)
{
    // Directories need rmdir, which only works once they are empty.
    const int result = (type == FTW_DP || type == FTW_D || type == FTW_DNR) ? ::rmdir(path) : ::unlink(path);
    if (result != 0)
        walkFailed = true;
    return 0; // keep going: delete what can be deleted
}

} // namespace

qint64 allocated(const QString& path)
{
    struct stat info {};
    if (::lstat(FileSystem::encodeName(path).constData(), &info) != 0)
        return 0;
    return qint64(info.st_blocks) * 512;
}

std::optional<QDateTime> modified(const QString& path)
{
    struct stat info {};
    if (::lstat(FileSystem::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    // Whole milliseconds: 12 s and 345678901 ns give 12345.
    return QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000, Qt::UTC);
}

qint64 below(const QString& folder)
{
    const QByteArray root = FileSystem::encodeName(folder);
    walkTotal = 0;
    walkRoot = root.constData();
    const int result = ::nftw(root.constData(), addEntry, 32, FTW_PHYS);
    // Cleared because root's buffer goes away on return.
    walkRoot = nullptr;
    return result == 0 ? walkTotal : 0;
}

bool removeAll(const QString& path)
{
    const QByteArray name = FileSystem::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode))
        return ::unlink(name.constData()) == 0;
    // FTW_DEPTH delivers a folder after its contents, so it is empty by its turn; FTW_PHYS keeps
    // the walk from entering linked folders.
    walkFailed = false;
    ::nftw(name.constData(), removeEntry, 32, FTW_PHYS | FTW_DEPTH);
    return !walkFailed && !FileSystem::exists(path);
}

} // namespace DiskUsage
