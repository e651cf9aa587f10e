/*
 * Makes a temporary file that has no name and moves whole blocks to and from given offsets in it.
 * Opening tries O_TMPFILE first and falls back to a named file unlinked at once. Either way the
 * space is freed once the descriptor is closed, so moves hand fd_ over and leave -1 behind.
 */
#include "platform/ScratchFile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

QString reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Where the file system cannot make a file without a name: a named one, whose
// name goes at once.
int openNamedThenUnlink(const QString& folder)
{
    // mkostemp writes the name it chose over the X's, so the unlink below removes that very file.
    QByteArray name = QFile::encodeName(folder) + "/scratch-XXXXXX";
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        unlink(name.constData());
    return fd;
}

} // namespace

std::optional<ScratchFile> ScratchFile::open(const QString& folder, QString* why)
{
    int fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // These errors can mean that O_TMPFILE is not supported here; others, such as a missing
    // folder, fail at once.
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
        fd = openNamedThenUnlink(folder);
    if (fd < 0) {
        if (why)
            *why = reason(errno);
        return std::nullopt;
    }
    return ScratchFile(fd);
}

ScratchFile::ScratchFile(ScratchFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1))
{
}

ScratchFile& ScratchFile::operator=(ScratchFile&& other) noexcept
{
    // Moving an object onto itself would otherwise close the descriptor it is to keep.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

ScratchFile::~ScratchFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool ScratchFile::writeAt(qint64 offset, const char* data, qint64 size, QString* why) const
{
    while (size > 0) {
        const ssize_t done = ::pwrite(fd_, data, size_t(size), off_t(offset));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            if (why)
                *why = done < 0 ? reason(errno) : QStringLiteral("nothing written");
            return false;
        }
        // A write may take fewer bytes than asked: after 4 of 10, the next asks for 6, 4 bytes
        // further on.
        data += done;
        offset += done;
        size -= done;
    }
    return true;
}

bool ScratchFile::readAt(qint64 offset, char* data, qint64 size, QString* why) const
{
    while (size > 0) {
        const ssize_t done = ::pread(fd_, data, size_t(size), off_t(offset));
        if (done < 0 && errno == EINTR)
            continue;
        // Zero means the end of the file, which fails here because the whole size was asked for;
        // bytes read before that stay in the buffer.
        if (done <= 0) {
            if (why)
                *why = done < 0 ? reason(errno) : QStringLiteral("the file ends early");
            return false;
        }
        data += done;
        offset += done;
        size -= done;
    }
    return true;
}
