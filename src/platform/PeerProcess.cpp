#include "platform/PeerProcess.h"

#include "platform/Path.h"

#include <QLoggingCategory>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcPeer, "com.varnok.tresk.peer")

int openPidfd(qint64 pid)
{
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
#else
    errno = ENOSYS;
    return -1;
#endif
}

} // namespace

PeerProcess::PeerProcess(qint64 pid, uint uid, int pidfd)
    : pid_(pid)
    , uid_(uid)
    , pidfd_(pidfd)
{
}

PeerProcess::~PeerProcess()
{
    if (pidfd_ >= 0)
        ::close(pidfd_);
}

std::shared_ptr<const PeerProcess> PeerProcess::open(qint64 pid, uint uid)
{
    if (pid <= 0)
        return nullptr;
    const int fd = openPidfd(pid);
    if (fd < 0) {
        qCInfo(lcPeer) << "process" << pid << "could not be held:" << std::strerror(errno);
        return nullptr;
    }
    return std::shared_ptr<const PeerProcess>(new PeerProcess(pid, uid, fd));
}

std::shared_ptr<const PeerProcess> PeerProcess::open(qint64 pid)
{
    std::shared_ptr<const PeerProcess> process = open(pid, 0);
    struct stat info {};
    const QByteArray folder = "/proc/" + QByteArray::number(pid);
    // Read after the pidfd is held, and only kept while the process still is.
    if (!process || ::stat(folder.constData(), &info) != 0 || !process->isAlive())
        return nullptr;
    return std::shared_ptr<const PeerProcess>(new PeerProcess(pid, uint(info.st_uid), ::dup(process->pidfd_)));
}

bool PeerProcess::isAlive() const
{
#ifdef SYS_pidfd_send_signal
    // Signal 0 checks without sending; it fails with ESRCH once this process
    // has ended, even when its id now belongs to another.
    return ::syscall(SYS_pidfd_send_signal, pidfd_, 0, nullptr, 0) == 0;
#else
    return false;
#endif
}

std::optional<PeerProcess::Image> PeerProcess::image() const
{
    const QByteArray link = "/proc/" + QByteArray::number(pid_) + "/exe";
    char target[4096];
    const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
    if (length <= 0)
        return std::nullopt;
    const QByteArray path(target, length);
    if (path.endsWith(" (deleted)"))
        return std::nullopt;
    struct stat running {};
    struct stat named {};
    if (::stat(link.constData(), &running) != 0 || ::lstat(path.constData(), &named) != 0)
        return std::nullopt;
    if (running.st_dev != named.st_dev || running.st_ino != named.st_ino)
        return std::nullopt;
    // Read after the checks: an image read from a process that ended in the
    // meantime may be another program's under a reused id.
    if (!isAlive())
        return std::nullopt;
    return Image {Path::decode(path), quint64(running.st_dev), quint64(running.st_ino)};
}
