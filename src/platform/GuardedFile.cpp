/*
 * Opens a file once, judges it through the descriptor and keeps that descriptor for later reads,
 * so checks and reads concern the same file even if the path is replaced meanwhile. Apart from a
 * move, open is the one way to get an object; it closes the descriptor when a check refuses the
 * file. Both readers use pread from offset 0, so they share no file position and can be repeated
 * in either order.
 */
#include "platform/GuardedFile.h"

#include "platform/Path.h"
#include "platform/Sha256.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

GuardedFile::GuardedFile(int fd, quint64 device, quint64 inode, qint64 size)
    : fd_(fd)
    , device_(device)
    , inode_(inode)
    , size_(size)
{
}

GuardedFile::~GuardedFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

GuardedFile::GuardedFile(GuardedFile&& other) noexcept
    : fd_(other.fd_)
    , device_(other.device_)
    , inode_(other.inode_)
    , size_(other.size_)
{
    // Minus one marks the moved-from object as owning nothing; otherwise both destructors would
    // close the same descriptor.
    other.fd_ = -1;
}

std::optional<GuardedFile> GuardedFile::open(const QString& path, QString* why)
{
    const auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    const QByteArray name = Path::encode(path);
    // Non-blocking, so a named pipe put in the file's place cannot hang us.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return refuse(errno == ELOOP ? QStringLiteral("a link") : QString::fromLocal8Bit(std::strerror(errno)));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return refuse(QStringLiteral("not a regular file"));
    }
    if (info.st_mode & (S_IWGRP | S_IWOTH)) {
        ::close(fd);
        return refuse(QStringLiteral("writable by others"));
    }
    // Non-blocking mode was needed only to get past the open, so it is taken off again before the
    // reads.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return GuardedFile(fd, quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size));
}

std::optional<QByteArray> GuardedFile::readAll(qint64 most) const
{
    if (size_ > most)
        return std::nullopt;
    QByteArray bytes;
    char buffer[16384];
    for (qint64 offset = 0;;) {
        const ssize_t got = ::pread(fd_, buffer, sizeof buffer, offset);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (got == 0)
            break;
        bytes.append(buffer, got);
        offset += got;
        // The size was taken at open and the file may have grown since, so the limit is checked
        // again as bytes arrive.
        if (bytes.size() > most)
            return std::nullopt;
    }
    return bytes;
}

QString GuardedFile::sha256() const
{
    Sha256 digest;
    std::vector<char> buffer(1 << 16);
    for (qint64 offset = 0;;) {
        const ssize_t got = ::pread(fd_, buffer.data(), buffer.size(), offset);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return {};
        }
        if (got == 0)
            break;
        digest.add(buffer.data(), got);
        offset += got;
    }
    return digest.hex();
}
