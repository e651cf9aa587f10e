/*
 * Creates a file, writes it through a raw descriptor and keeps the system's error text when a step
 * fails. The constructor opens, write may be called repeatedly, then close or remove ends the
 * work. The destructor closes a descriptor still open but leaves the file on disk, so a caller
 * that gives up halfway must call remove itself.
 */
#include "platform/NewFile.h"

#include "platform/Path.h"

#include <QLoggingCategory>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(newFileLog, "com.varnok.tresk.file")

namespace {

QString newFileReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

NewFile::NewFile(const QString& path)
    : name_(Path::encode(path))
{
    fd_ = ::open(name_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        error_ = newFileReason(errno);
        qCWarning(newFileLog) << "could not create" << path << error_;
        return;
    }
    created_ = true;
}

NewFile::~NewFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool NewFile::write(const char* bytes, qint64 count)
{
    if (fd_ < 0)
        return false;
    qint64 done = 0;
    while (done < count) {
        const ssize_t wrote = ::write(fd_, bytes + done, size_t(count - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            // A write that takes nothing sets no errno, so it is reported as a full disk.
            error_ = newFileReason(wrote < 0 ? errno : ENOSPC);
            qCWarning(newFileLog) << "could not write" << Path::decode(name_) << error_;
            return false;
        }
        done += wrote;
    }
    return true;
}

bool NewFile::close()
{
    if (fd_ < 0)
        return created_;
    const int result = ::close(fd_);
    // Cleared even when close fails: Linux has already released the number, and closing it again
    // could hit a descriptor opened since.
    fd_ = -1;
    if (result != 0 && errno != EINTR) {
        error_ = newFileReason(errno);
        qCWarning(newFileLog) << "could not close" << Path::decode(name_) << error_;
        return false;
    }
    return true;
}

void NewFile::remove()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (created_ && ::unlink(name_.constData()) != 0)
        qCWarning(newFileLog) << "could not remove" << Path::decode(name_) << newFileReason(errno);
    // Keeps a second call from unlinking a file made later under the same name.
    created_ = false;
}
