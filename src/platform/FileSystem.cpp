/*
 * Inspects, moves, copies and removes files through POSIX and Linux calls, so that a move does not
 * replace what already stands at its destination. A move tries an exclusive rename, then a hard
 * link where that rename is not supported, and between file systems turns to moveByCopy, which
 * copies to a temporary name, checks the digest, renames into place and only then clears the
 * source. Errors travel as errno values inside Result, so errno is saved before any cleanup.
 * Folder keeps a directory open, letting renames go by descriptor instead of by path.
 */
#include "platform/FileSystem.h"

#include <QCryptographicHash>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcFileSystem, "com.varnok.tresk.file")

namespace FileSystem {

namespace {

// Taken places and vanished files are everyday answers, not faults.
Result failed(const char* what, const QByteArray& path, int error)
{
    if (error == EEXIST || error == ENOENT)
        qCDebug(lcFileSystem) << what << path << std::strerror(error);
    else
        qCInfo(lcFileSystem) << what << path << std::strerror(error);
    return Result::failure(error);
}

Result checked(bool ok, const char* what, const QByteArray& path)
{
    // Reads errno right after the call that produced ok. Where cleanup comes in between, callers
    // save errno and use failed() directly.
    return ok ? Result {} : failed(what, path, errno);
}

// Describes the entry itself, not a link's target, so a dangling link still counts as existing.
bool lstatOf(const QByteArray& path, struct stat& st) { return ::lstat(path.constData(), &st) == 0; }

QByteArray parentBytes(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    // "/a/b" gives "/a" and "/a" gives "/". A name without a slash also gives "/", so this suits
    // absolute paths only.
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// A write may take fewer bytes than offered, so the loop goes on with the rest. EINTR means
// nothing was written yet and the same call is repeated.
bool writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// SHA-256 of a file's bytes and their count; none when it cannot be read.
std::optional<std::pair<QByteArray, qint64>> digestOf(const QByteArray& path)
{
    // O_NOFOLLOW makes the open fail on a link, so the digest is not that of some other file.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), size_t(buffer.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        // Only the bytes just read are hashed: a 70000-byte file can arrive as 65536 and then
        // 4464, with old bytes still behind the second part.
        hash.addData(QByteArrayView(buffer.constData(), got));
        total += got;
    }
    ::close(fd);
    return std::make_pair(hash.result(), total);
}

void setTimes(const QByteArray& path, const struct stat& st)
{
    // utimensat expects the access time first, then the modification time. Its result is not
    // checked: times are a best effort.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW);
}

// Never follows links: a link inside the tree is removed, not its target.
bool removeTreeBytes(const QByteArray& path)
{
    struct stat st;
    // Something already gone counts as removed, so the call can be repeated.
    if (!lstatOf(path, st))
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlink(path.constData()) == 0;
    bool ok = true;
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        // From here closedir also closes fd; only when fdopendir fails is it closed by hand.
        if (DIR* dir = ::fdopendir(fd)) {
            // Names are collected and the directory closed before descending, so a deep tree does
            // not use up descriptors and nothing is removed while it is being listed.
            QList<QByteArray> names;
            while (const dirent* entry = ::readdir(dir)) {
                const QByteArray name(entry->d_name);
                if (name != "." && name != "..")
                    names.append(name);
            }
            ::closedir(dir);
            // The recursive call stands before "&& ok" so that it still runs after an earlier
            // failure and the rest is removed.
            for (const QByteArray& name : names)
                ok = removeTreeBytes(path + '/' + name) && ok;
        } else {
            ::close(fd);
        }
    }
    // A folder that could not be listed still goes if it is empty; otherwise rmdir fails and so
    // does the result.
    return ::rmdir(path.constData()) == 0 && ok;
}

// One item of a copied tree, as its source was when it was read, so the
// source is removed only where nothing changed after the copy.
struct Copied {
    QByteArray relative; // below the tree's top ("" for the top itself)
    bool isFolder = false;
    // Device and inode together tell the file itself apart from another one put at the same path.
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};
};

Copied copiedFrom(const QByteArray& relative, const struct stat& st)
{
    return Copied {relative, S_ISDIR(st.st_mode), st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

// Compares identity, size and modification time to the nanosecond. A missing item counts as
// changed.
bool unchanged(const QByteArray& path, const Copied& item)
{
    struct stat now;
    return lstatOf(path, now) && now.st_dev == item.device && now.st_ino == item.inode && now.st_size == item.size
        && now.st_mtim.tv_sec == item.modified.tv_sec && now.st_mtim.tv_nsec == item.modified.tv_nsec;
}

// Copies one regular file and reads the copy back to check it. The copy is unlinked on failure
// only once this call has created it, so a file that already stood at the destination survives.
// Only a checked copy is added to the list.
bool copyFile(const QByteArray& from, const QByteArray& to, const QByteArray& relative, std::vector<Copied>& copied)
{
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        return false;
    struct stat st;
    // Asking the descriptor describes the very file being read. This happens before the first
    // read, so a later write to the source shows up in unchanged().
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    // O_EXCL: the copy never replaces what is already there.
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return false;
    }
    ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    qint64 total = 0;
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), size_t(buffer.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        hash.addData(QByteArrayView(buffer.constData(), got));
        total += got;
        if (!writeAll(out, buffer.constData(), got)) {
            ok = false;
            break;
        }
    }
    ::close(in);
    // The copy is private to its owner until its content is complete. The mask drops the file type
    // and keeps the permission bits: 0100644 becomes 0644.
    ok = ok && ::fchmod(out, st.st_mode & 07777) == 0;
    // Set after the last write, since writing would move the modification time again.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ok = ok && ::futimens(out, times) == 0;
    // The bytes must be on disk before the caller may remove the source.
    ok = ok && ::fsync(out) == 0;
    // close() stands first so that it runs after a failure too, and an error it reports fails the
    // copy.
    ok = ::close(out) == 0 && ok;
    if (ok) {
        const auto written = digestOf(to);
        // The size is checked against the bytes copied and against the size at the start: a file
        // growing from 100 to 120 bytes meanwhile gives 120, 120 and 100, and is refused.
        ok = written && written->second == total && written->second == qint64(st.st_size) && written->first == hash.result();
    }
    if (!ok)
        ::unlink(to.constData());
    else
        copied.push_back(copiedFrom(relative, st));
    return ok;
}

// Copies a file, link or folder recursively and stops at the first failure. What was made so far
// stays at the destination, and moveByCopy clears it away.
bool copyTree(const QByteArray& from, const QByteArray& to, const QByteArray& relative, std::vector<Copied>& copied)
{
    struct stat st;
    if (!lstatOf(from, st))
        return false;
    if (S_ISREG(st.st_mode))
        return copyFile(from, to, relative, copied);
    if (S_ISLNK(st.st_mode)) {
        // readlink cuts a long target without saying so. The spare byte reveals it: for a size of
        // 5 the buffer is 6, and a length of 6 means the link grew and is refused.
        QByteArray target(qsizetype(st.st_size) + 1, Qt::Uninitialized);
        const ssize_t length = ::readlink(from.constData(), target.data(), size_t(target.size()));
        if (length < 0 || length >= target.size())
            return false;
        target.truncate(length);
        if (::symlink(target.constData(), to.constData()) != 0)
            return false;
        setTimes(to, st);
        copied.push_back(copiedFrom(relative, st));
        return true;
    }
    if (!S_ISDIR(st.st_mode)) {
        errno = EPERM;
        return false; // devices, pipes and sockets are not ours to copy
    }
    // The owner may write while the folder is being filled. With a source mode of 0555 set at
    // once, the children could not be created, so the real mode comes last.
    if (::mkdir(to.constData(), 0700) != 0)
        return false;
    // A folder is recorded before its contents; removeCopiedSource relies on this order.
    copied.push_back(copiedFrom(relative, st));
    bool ok = true;
    const int fd = ::open(from.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        ok = false;
    } else {
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            // The top is "", so a child is "/a" and its child "/a/b", ready to append to the
            // source or the target path.
            if (!copyTree(from + '/' + name, to + '/' + name, relative + '/' + name, copied)) {
                ok = false;
                break;
            }
        }
        ::closedir(dir);
    }
    ok = ok && ::chmod(to.constData(), st.st_mode & 07777) == 0;
    if (ok) {
        // Adding children changes a folder's modification time, so the times are restored after
        // them.
        setTimes(to, st);
        ok = bool(syncFolder(Path::decode(to)));
    }
    return ok;
}

// A name no one else uses, beside `to`: where a copy grows until it is complete.
QByteArray temporaryBeside(const QByteArray& to)
{
    const quint64 tag = QRandomGenerator::global()->generate64();
    // The same folder means the same file system, so the final rename needs no further copy. The
    // tag is hexadecimal: 255 would be written "ff".
    return parentBytes(to) + "/.varnok-copy-" + QByteArray::number(tag, 16);
}

// Removes from the source what was copied and is still as it was copied.
// Whatever changed since keeps its place at the source, and its stale copy
// leaves the target, so each file is in exactly one place. Returns whether
// something stayed behind.
bool removeCopiedSource(const QByteArray& source, const QByteArray& target, const std::vector<Copied>& copied)
{
    bool left = false;
    // Backwards, so contents go before their folder: "", "/a", "/a/b" is handled as "/a/b", "/a",
    // "", and each folder is empty by its turn if all of it could go.
    for (auto it = copied.crbegin(); it != copied.crend(); ++it) {
        const QByteArray path = source + it->relative;
        if (it->isFolder) {
            // Empty unless something stayed or arrived meanwhile.
            if (::rmdir(path.constData()) != 0 && errno != ENOENT)
                left = true;
            continue;
        }
        // An item that has vanished from the source takes neither branch: its copy is kept, being
        // the only one left.
        if (unchanged(path, *it)) {
            ::unlink(path.constData());
        } else if (FileSystem::exists(Path::decode(path))) {
            left = true;
            ::unlink((target + it->relative).constData());
        }
    }
    return left;
}

} // namespace

QString Result::reason() const { return error == 0 ? QString() : QString::fromLocal8Bit(std::strerror(error)); }

bool exists(const QString& path)
{
    struct stat st;
    return lstatOf(Path::encode(path), st);
}

bool isPlainFile(const QString& path)
{
    struct stat st;
    return lstatOf(Path::encode(path), st) && S_ISREG(st.st_mode);
}

bool isProgram(const QString& path)
{
    struct stat st;
    // Only the owner's execute bit counts, so mode 0601 is not a program here. A link to a program
    // is not one either.
    return lstatOf(Path::encode(path), st) && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR) != 0;
}

bool isFolder(const QString& path)
{
    struct stat st;
    // A link to a folder gives false, because the link itself is examined.
    return lstatOf(Path::encode(path), st) && S_ISDIR(st.st_mode);
}

std::optional<Identity> identity(const QString& path)
{
    struct stat st;
    if (!lstatOf(Path::encode(path), st))
        return std::nullopt;
    // One number for both parts: 2 seconds and 5 nanoseconds give 2000000005.
    const auto nanoseconds = [](const struct timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return Identity {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size), nanoseconds(st.st_ctim), nanoseconds(st.st_mtim)};
}

std::optional<QString> realPath(const QString& path)
{
    // Links are followed here, and every part of the path must exist. With a null buffer realpath
    // allocates the result, which is freed below.
    char* resolved = ::realpath(Path::encode(path).constData(), nullptr);
    if (!resolved)
        return std::nullopt;
    const QString result = Path::decode(QByteArray(resolved));
    std::free(resolved);
    return result;
}

Result exchange(const QString& a, const QString& b)
{
    const QByteArray from = Path::encode(a);
    const QByteArray to = Path::encode(b);
    // Both names must exist. They swap in one step, so neither is missing at any moment.
    return checked(::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0, "exchange", from);
}

Result makeFolder(const QString& path)
{
    const QByteArray bytes = Path::encode(path);
    // The process's umask takes its bits off 0777: with 022 the folder gets 0755.
    return checked(::mkdir(bytes.constData(), 0777) == 0, "mkdir", bytes);
}

Result makePath(const QString& path)
{
    if (isFolder(path))
        return {};
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "/a/b" makes "/a" first. For "/a" the slash is at 0, which ends the recursion.
    if (slash > 0) {
        if (Result parent = makePath(path.left(slash)); !parent)
            return parent;
    }
    Result made = makeFolder(path);
    // Someone else may have made the folder since the check above; that counts as success.
    return made || isFolder(path) ? Result {} : made;
}

Result removeFolder(const QString& path)
{
    const QByteArray bytes = Path::encode(path);
    return checked(::rmdir(bytes.constData()) == 0, "rmdir", bytes);
}

Result removeFile(const QString& path)
{
    const QByteArray bytes = Path::encode(path);
    return checked(::unlink(bytes.constData()) == 0, "unlink", bytes);
}

Result removeTree(const QString& path)
{
    const QByteArray bytes = Path::encode(path);
    return checked(removeTreeBytes(bytes), "remove tree", bytes);
}

std::optional<QStringList> entries(const QString& folder)
{
    // A folder that cannot be opened gives nullopt, an empty one an empty list. Names come in the
    // order the file system returns them, unsorted.
    DIR* dir = ::opendir(Path::encode(folder).constData());
    if (!dir)
        return std::nullopt;
    QStringList names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(Path::decode(name));
    }
    ::closedir(dir);
    return names;
}

namespace {

// The full paths are only needed when the rename fails, so they are made
// then: a batch of many moves does not build two paths per file.
using PathOf = QString (*)(const void* place);

struct Place {
    // The directory that name is resolved against, or AT_FDCWD when name is a path of its own.
    int folder;
    QByteArray name;
    // Borrowed, and read only after a failed rename, so it must outlive the Place. Its type must
    // be the one pathOf casts to.
    const void* source; // what pathOf reads the full path from
    PathOf pathOf;
    QString path() const { return pathOf(source); }
};

QString givenPath(const void* place) { return *static_cast<const QString*>(place); }

Result renameNoReplace(const Place& fromPlace, const Place& toPlace, const OnTemporary& onTemporary)
{
    const int fromDir = fromPlace.folder;
    const int toDir = toPlace.folder;
    const QByteArray& from = fromPlace.name;
    const QByteArray& to = toPlace.name;
    if (::renameat2(fromDir, from.constData(), toDir, to.constData(), RENAME_NOREPLACE) == 0)
        return {};
    // Saved at once, because building the paths may overwrite errno.
    const int error = errno;
    const QString fromPath = fromPlace.path();
    const QString toPath = toPlace.path();
    if (error == EXDEV)
        return moveByCopy(fromPath, toPath, onTemporary);
    // These three errors can mean that the flag is not supported. Any other, such as EEXIST for a
    // taken name, is final.
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP)
        return failed("rename", Path::encode(fromPath), error);
    // A file system without RENAME_NOREPLACE: a hard link is just as exclusive.
    struct stat st;
    // Folders cannot be hard-linked, so for them the rename's own error is reported.
    if (::fstatat(fromDir, from.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode))
        return failed("rename", Path::encode(fromPath), error);
    if (::linkat(fromDir, from.constData(), toDir, to.constData(), 0) != 0)
        return errno == EXDEV ? moveByCopy(fromPath, toPath, onTemporary) : failed("link", Path::encode(toPath), errno);
    // For a moment both names lead to the same file; dropping the old one completes the move.
    if (::unlinkat(fromDir, from.constData(), 0) == 0)
        return {};
    // If the old name cannot be removed, the new one is taken back, so the item is not left in two
    // places.
    const int unlinkError = errno;
    ::unlinkat(toDir, to.constData(), 0);
    return failed("unlink", Path::encode(fromPath), unlinkError);
}

} // namespace

Result moveNoReplace(const QString& from, const QString& to, const OnTemporary& onTemporary)
{
    return renameNoReplace({AT_FDCWD, Path::encode(from), &from, givenPath}, {AT_FDCWD, Path::encode(to), &to, givenPath}, onTemporary);
}

// Until the rename, any failure removes the temporary copy and leaves the source alone. The source
// is touched only once the copy carries its final name.
Result moveByCopy(const QString& from, const QString& to, const OnTemporary& onTemporary)
{
    const QByteArray source = Path::encode(from);
    const QByteArray target = Path::encode(to);
    struct stat st;
    if (!lstatOf(source, st))
        return failed("copy from", source, errno);
    // Spares a long copy that could not be placed. The exclusive rename below still decides, as
    // the name may be taken meanwhile.
    if (lstatOf(target, st))
        return failed("copy to", target, EEXIST);
    const QByteArray temporary = temporaryBeside(target);
    // Told before anything exists under the temporary name; placed() follows only after the
    // rename, when that name is gone.
    if (onTemporary.begun)
        onTemporary.begun(Path::decode(temporary));
    std::vector<Copied> copied;
    if (!copyTree(source, temporary, QByteArray(), copied)) {
        // Removing the partial copy may change errno, so the cause is kept first.
        const int error = errno;
        removeTreeBytes(temporary);
        return failed("copy", source, error);
    }
    const QByteArray folder = parentBytes(target);
    // Only a complete, checked copy ever carries the real name.
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) != 0) {
        const int error = errno;
        removeTreeBytes(temporary);
        return failed("rename copy", target, error);
    }
    if (onTemporary.placed)
        onTemporary.placed();
    (void)syncFolder(Path::decode(folder));
    Result result;
    // A single link takes this branch too. An empty folder also has one entry but goes through
    // removeCopiedSource.
    if (copied.size() == 1 && !copied.front().isFolder) {
        // One file: if it changed while it was copied, the copy is stale.
        if (!unchanged(source, copied.front())) {
            ::unlink(target.constData());
            return failed("copy of a changing file", source, EBUSY);
        }
        ::unlink(source.constData());
        return result;
    }
    // A partial move is not an error: error stays unset and only this flag tells that newer items
    // remain.
    result.partial = removeCopiedSource(source, target, copied);
    if (result.partial)
        qCInfo(lcFileSystem) << "moved a folder in part; newer items stay at" << source;
    return result;
}

bool sameBytes(const QString& a, const QString& b)
{
    struct stat first;
    struct stat second;
    const QByteArray one = Path::encode(a);
    const QByteArray two = Path::encode(b);
    // Differing sizes settle it without reading either file. Links and folders are not compared
    // and give false.
    if (!lstatOf(one, first) || !lstatOf(two, second) || !S_ISREG(first.st_mode) || !S_ISREG(second.st_mode)
        || first.st_size != second.st_size)
        return false;
    const auto digestOne = digestOf(one);
    const auto digestTwo = digestOf(two);
    // An unreadable file gives false, which makes mergeBack keep both items instead of removing
    // one.
    return digestOne && digestTwo && *digestOne == *digestTwo;
}

bool sameFileSystem(const QString& a, const QString& b)
{
    struct stat first;
    struct stat second;
    return lstatOf(Path::encode(a), first) && lstatOf(Path::encode(b), second) && first.st_dev == second.st_dev;
}

// Brings a copy back to its source place. What is missing there is moved whole, folders are merged
// name by name, equal files are dropped from the copy, and anything else goes to the place that
// freePlace returns.
Result mergeBack(const QString& copy, const QString& source, const std::function<QString(const QString&)>& freePlace)
{
    struct stat copyStat;
    struct stat sourceStat;
    const QByteArray copyBytes = Path::encode(copy);
    if (!lstatOf(copyBytes, copyStat))
        return failed("merge from", copyBytes, errno);
    if (!lstatOf(Path::encode(source), sourceStat))
        return moveNoReplace(copy, source);
    if (S_ISDIR(copyStat.st_mode) && S_ISDIR(sourceStat.st_mode)) {
        Result result;
        for (const QString& name : entries(copy).value_or(QStringList())) {
            Result one = mergeBack(Path::joined(copy, name), Path::joined(source, name), freePlace);
            // One failure does not stop the other names; the last one is reported.
            if (!one)
                result = one;
        }
        // Runs only if every child was settled. rmdir refuses a folder that still holds something,
        // so an item that arrived late or could not be listed is not lost.
        if (result)
            result = removeFolder(copy);
        return result;
    }
    // Only bytes known to be at the source already are ever let go.
    if (sameBytes(copy, source))
        return removeFile(copy);
    // Reached when the bytes differ or the kinds do, such as a file against a folder; both are
    // kept.
    return moveNoReplace(copy, freePlace(source));
}

Result syncFile(const QString& path)
{
    const QByteArray bytes = Path::encode(path);
    // A descriptor opened for reading is enough for fsync.
    const int fd = ::open(bytes.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return failed("open", bytes, errno);
    const bool ok = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    return ok ? Result {} : failed("fsync", bytes, error);
}

// Makes the names in a folder durable, such as a fresh rename, which syncing the file alone does
// not ensure.
Result syncFolder(const QString& path)
{
    const QByteArray bytes = Path::encode(path);
    const int fd = ::open(bytes.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return failed("open folder", bytes, errno);
    const bool ok = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    return ok ? Result {} : failed("fsync folder", bytes, error);
}

// Goes by the name alone, and case matters: "a.jpg.icloud" is true, "a.ICLOUD" is not.
bool isCloudOnly(const QString& path) { return path.endsWith(QLatin1String(".icloud")); }

std::optional<Folder> Folder::open(const QString& path, int* error)
{
    const QByteArray bytes = Path::encode(path);
    // O_PATH gives a descriptor that only serves as a starting point for other calls, so the
    // folder need not be readable.
    const int fd = ::open(bytes.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        const int why = errno;
        (void)failed("open folder", bytes, why);
        if (error)
            *error = why;
        return std::nullopt;
    }
    struct stat st;
    char real[4096];
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    // The kernel's link for this descriptor names the opened folder with all links resolved.
    const ssize_t length = ::readlink(self.constData(), real, sizeof real);
    // readlink adds no terminator and cuts silently, so a full buffer is refused: 4095 bytes is
    // the longest path accepted.
    if (::fstat(fd, &st) != 0 || length <= 0 || size_t(length) >= sizeof real) {
        const int why = errno == 0 ? EIO : errno;
        ::close(fd);
        if (error)
            *error = why;
        return std::nullopt;
    }
    Folder folder;
    // From here the Folder owns the descriptor, and its destructor closes it.
    folder.fd_ = fd;
    folder.path_ = path;
    folder.real_ = Path::decode(QByteArray(real, length));
    folder.device_ = st.st_dev;
    folder.inode_ = st.st_ino;
    return folder;
}

// The source is left with -1, so its destructor closes nothing and the descriptor has one owner.
Folder::Folder(Folder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1))
    , path_(std::move(other.path_))
    , real_(std::move(other.real_))
    , device_(other.device_)
    , inode_(other.inode_)
{
}

Folder& Folder::operator=(Folder&& other) noexcept
{
    // Without this check, assigning a Folder to itself would close the descriptor it keeps.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        real_ = std::move(other.real_);
        device_ = other.device_;
        inode_ = other.inode_;
    }
    return *this;
}

Folder::~Folder()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool Folder::stillAtPath() const
{
    // Followed like the open was: a link put in its place leads elsewhere.
    struct stat st;
    // The open descriptor keeps the inode in use, so its number cannot pass to a new folder
    // meanwhile. A missing path gives false.
    return ::stat(Path::encode(path_).constData(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
}

namespace {

struct InFolder {
    const Folder& folder;
    const QString& name;
};

QString pathInFolder(const void* place)
{
    const auto* inFolder = static_cast<const InFolder*>(place);
    return Path::joined(inFolder->folder.path(), inFolder->name);
}

} // namespace

Result moveNoReplace(const QString& from, const Folder& toFolder, const QString& toName, const OnTemporary& onTemporary)
{
    // A named local, because the Place holds its address until the move is over.
    const InFolder to {toFolder, toName};
    return renameNoReplace({AT_FDCWD, Path::encode(from), &from, givenPath},
                           {toFolder.descriptor(), Path::encode(toName), &to, pathInFolder}, onTemporary);
}

Result moveNoReplace(const Folder& fromFolder, const QString& fromName, const Folder& toFolder, const QString& toName,
                     const OnTemporary& onTemporary)
{
    const InFolder from {fromFolder, fromName};
    const InFolder to {toFolder, toName};
    // Names are resolved against the open folders, so the rename reaches them even if their paths
    // now lead elsewhere. Only the fallback by copy goes by full path.
    return renameNoReplace({fromFolder.descriptor(), Path::encode(fromName), &from, pathInFolder},
                           {toFolder.descriptor(), Path::encode(toName), &to, pathInFolder}, onTemporary);
}

} // namespace FileSystem
