#include "platform/FileSystem.h"

#include <QCryptographicHash>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileSystem {

namespace {

void appendUtf8(QByteArray& out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Length of the valid UTF-8 sequence at p (and its code point), 0 if invalid.
int utf8Sequence(const unsigned char* p, qsizetype left, char32_t& cp)
{
    const unsigned c = p[0];
    int length = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (length > left)
        return 0;
    for (int k = 1; k < length; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[k] & 0x3F);
    }
    if (length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)))
        return 0;
    if (length == 4 && (cp < 0x10000 || cp > 0x10FFFF))
        return 0;
    return length;
}

bool lstatOf(const QByteArray& path, struct stat& st) { return ::lstat(path.constData(), &st) == 0; }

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
        hash.addData(QByteArrayView(buffer.constData(), got));
        total += got;
    }
    ::close(fd);
    return std::make_pair(hash.result(), total);
}

void setTimes(const QByteArray& path, const struct stat& st)
{
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW);
}

// Removes what a failed or finished copy leaves behind; never follows links.
bool removeTree(const QByteArray& path)
{
    struct stat st;
    if (!lstatOf(path, st))
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlink(path.constData()) == 0;
    bool ok = true;
    if (DIR* dir = ::opendir(path.constData())) {
        QList<QByteArray> names;
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.append(name);
        }
        ::closedir(dir);
        for (const QByteArray& name : names)
            ok = removeTree(path + '/' + name) && ok;
    }
    return ::rmdir(path.constData()) == 0 && ok;
}

bool copyFile(const QByteArray& from, const QByteArray& to, const struct stat& st)
{
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        return false;
    // O_EXCL: the copy never replaces what is already there.
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return false;
    }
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
    ok = ok && ::fchmod(out, st.st_mode & 07777) == 0;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ok = ok && ::futimens(out, times) == 0;
    ok = ok && ::fsync(out) == 0;
    ok = ::close(out) == 0 && ok;
    if (ok) {
        const auto written = digestOf(to);
        ok = written && written->second == total && written->second == qint64(st.st_size) && written->first == hash.result();
    }
    if (!ok)
        ::unlink(to.constData());
    return ok;
}

bool copyTree(const QByteArray& from, const QByteArray& to)
{
    struct stat st;
    if (!lstatOf(from, st))
        return false;
    if (S_ISREG(st.st_mode))
        return copyFile(from, to, st);
    if (S_ISLNK(st.st_mode)) {
        QByteArray target(qsizetype(st.st_size) + 1, Qt::Uninitialized);
        const ssize_t length = ::readlink(from.constData(), target.data(), size_t(target.size()));
        if (length < 0 || length >= target.size())
            return false;
        target.truncate(length);
        if (::symlink(target.constData(), to.constData()) != 0)
            return false;
        setTimes(to, st);
        return true;
    }
    if (!S_ISDIR(st.st_mode))
        return false; // devices, pipes and sockets are not ours to copy
    if (::mkdir(to.constData(), 0700) != 0)
        return false;
    bool ok = true;
    DIR* dir = ::opendir(from.constData());
    if (!dir) {
        ok = false;
    } else {
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            if (!copyTree(from + '/' + name, to + '/' + name)) {
                ok = false;
                break;
            }
        }
        ::closedir(dir);
    }
    ok = ok && ::chmod(to.constData(), st.st_mode & 07777) == 0;
    if (ok) {
        setTimes(to, st);
        ok = syncFolder(decodeName(to));
    }
    if (!ok)
        removeTree(to);
    return ok;
}

} // namespace

QByteArray encodeName(const QString& path)
{
    QByteArray out;
    out.reserve(path.size() * 3 / 2);
    const qsizetype n = path.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = path.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(path.at(i + 1).unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(u, path.at(i + 1).unicode()));
            ++i;
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            out += char(u - 0xDC00); // a raw byte carried through decodeName
        } else if (QChar::isSurrogate(u)) {
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

QString decodeName(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        if (p[i] < 0x80) {
            out += QChar(p[i++]);
            continue;
        }
        char32_t cp = 0;
        const int length = utf8Sequence(p + i, n - i, cp);
        if (length == 0) {
            out += QChar(char16_t(0xDC00 + p[i++]));
            continue;
        }
        if (cp >= 0x10000) {
            out += QChar(QChar::highSurrogate(cp));
            out += QChar(QChar::lowSurrogate(cp));
        } else {
            out += QChar(char16_t(cp));
        }
        i += length;
    }
    return out;
}

bool exists(const QString& path)
{
    struct stat st;
    return lstatOf(encodeName(path), st);
}

bool isFolder(const QString& path)
{
    struct stat st;
    return lstatOf(encodeName(path), st) && S_ISDIR(st.st_mode);
}

std::optional<QString> realPath(const QString& path)
{
    char* resolved = ::realpath(encodeName(path).constData(), nullptr);
    if (!resolved)
        return std::nullopt;
    const QString result = decodeName(QByteArray(resolved));
    std::free(resolved);
    return result;
}

bool makeFolder(const QString& path) { return ::mkdir(encodeName(path).constData(), 0777) == 0; }

bool makePath(const QString& path)
{
    if (isFolder(path))
        return true;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash > 0 && !makePath(path.left(slash)))
        return false;
    return makeFolder(path) || isFolder(path);
}

bool removeFolder(const QString& path) { return ::rmdir(encodeName(path).constData()) == 0; }

bool removeFile(const QString& path) { return ::unlink(encodeName(path).constData()) == 0; }

std::optional<QStringList> entries(const QString& folder)
{
    DIR* dir = ::opendir(encodeName(folder).constData());
    if (!dir)
        return std::nullopt;
    QStringList names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(decodeName(name));
    }
    ::closedir(dir);
    return names;
}

bool moveNoReplace(const QString& from, const QString& to)
{
    const QByteArray source = encodeName(from);
    const QByteArray target = encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    const int error = errno;
    if (error == EXDEV)
        return moveByCopy(from, to);
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP)
        return false;
    // A file system without RENAME_NOREPLACE: a hard link is just as exclusive.
    struct stat st;
    if (!lstatOf(source, st) || S_ISDIR(st.st_mode))
        return false;
    if (::link(source.constData(), target.constData()) != 0)
        return errno == EXDEV ? moveByCopy(from, to) : false;
    if (::unlink(source.constData()) == 0)
        return true;
    ::unlink(target.constData());
    return false;
}

bool moveByCopy(const QString& from, const QString& to)
{
    const QByteArray source = encodeName(from);
    if (!copyTree(source, encodeName(to)))
        return false;
    const qsizetype slash = to.lastIndexOf(QLatin1Char('/'));
    syncFolder(slash > 0 ? to.left(slash) : QStringLiteral("/"));
    // The copy is complete and checked: losing the rest of the source now
    // loses nothing.
    removeTree(source);
    return true;
}

bool syncFile(const QString& path)
{
    const int fd = ::open(encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool syncFolder(const QString& path)
{
    const int fd = ::open(encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool isCloudOnly(const QString& path) { return path.endsWith(QLatin1String(".icloud")); }

} // namespace FileSystem
