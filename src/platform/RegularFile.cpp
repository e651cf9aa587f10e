/*
 * Opens a path once, checks the open descriptor rather than the name, and then serves reads from
 * that descriptor. Any failure in the constructor leaves fd_ at -1 with the reason in error_, and
 * the methods below test for that before they use it. readHead goes through readAt, which names
 * its offset on each read, so no file position is shared between calls. size_ stays as it was at
 * opening, while identity asks the system again.
 */
#include "platform/RegularFile.h"

#include "platform/FileSystem.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RegularFile::RegularFile(const QString& path)
{
    const QByteArray name = FileSystem::encodeName(path);
    // Non-blocking, so opening a named pipe with no writer returns at once.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error_ = QStringLiteral("not a regular file");
        ::close(fd);
        return;
    }
    // Only the opening had to be non-blocking; the flag is taken off again and the other flags are
    // kept.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    fd_ = fd;
    size_ = qint64(info.st_size);
}

RegularFile::~RegularFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(other.fd_)
    , size_(other.size_)
    , error_(std::move(other.error_))
{
    // Without this, both objects would close the same descriptor.
    other.fd_ = -1;
}

QByteArray RegularFile::readHead(qint64 most) const
{
    if (fd_ < 0 || most <= 0)
        return {};
    QByteArray bytes;
    // One byte more than the size at opening, so a file that has grown since gives more than
    // size() bytes: size 10 and most 100 ask for 11.
    bytes.resize(qMin(most, qMax<qint64>(size_, 0) + 1));
    const qint64 done = readAt(bytes.data(), bytes.size(), 0);
    if (done < 0)
        return {};
    bytes.resize(done);
    return bytes;
}

qint64 RegularFile::readAt(char* into, qint64 count, qint64 offset) const
{
    if (fd_ < 0)
        return -1;
    qint64 done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd_, into + done, size_t(count - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error_ = QString::fromLocal8Bit(std::strerror(errno));
            return -1;
        }
        // The end of the file is no error: the caller gets the shorter count.
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

void RegularFile::adviseSequential() const
{
    if (fd_ >= 0)
        ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

std::optional<FileSystem::Identity> RegularFile::identity() const
{
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0)
        return std::nullopt;
    const auto nanoseconds = [](const struct timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return FileSystem::Identity {quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
                                 nanoseconds(info.st_ctim), nanoseconds(info.st_mtim)};
}

QByteArray RegularFile::procPath() const
{
    return fd_ < 0 ? QByteArray() : QByteArray("/proc/self/fd/") + QByteArray::number(fd_);
}
