#include "platform/FolderGuard.h"

#include "platform/Path.h"

#include <cerrno>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>

namespace FileSystem {

namespace {

// A folder is only ever replaced by first moving or removing what was there;
// an unmount takes it away as well.
constexpr uint32_t disturbing = IN_MOVE_SELF | IN_DELETE_SELF | IN_UNMOUNT | IN_ONLYDIR | IN_DONT_FOLLOW;

// File systems whose every change passes through this computer's kernel, so
// the watcher hears of it. On a network or user-space file system another
// machine or process can move a folder unheard: paths are walked there.
bool changesAreAllLocal(const char* folder)
{
    struct statfs info;
    if (::statfs(folder, &info) != 0)
        return false;
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0xEF53: // ext2, ext3, ext4
    case 0x58465342: // xfs
    case 0x9123683E: // btrfs
    case 0xF2F52010: // f2fs
    case 0x2FC12FC1: // zfs
    case 0xCA451A4E: // bcachefs
    case 0x01021994: // tmpfs
    case 0x858458F6: // ramfs
    case 0x794C7630: // overlay
    case 0x4D44: // vfat
    case 0x2011BAB0: // exfat
    case 0x7366746E: // ntfs3
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<FolderGuard> FolderGuard::make()
{
    FolderGuard guard;
    if (!guard.start())
        return std::nullopt;
    return guard;
}

bool FolderGuard::start()
{
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    return fd_ >= 0;
}

FolderGuard::FolderGuard(FolderGuard&& other) noexcept
    : fd_(std::exchange(other.fd_, -1))
    , changed_(other.changed_)
    , watched_(std::move(other.watched_))
{
}

FolderGuard& FolderGuard::operator=(FolderGuard&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        changed_ = other.changed_;
        watched_ = std::move(other.watched_);
    }
    return *this;
}

FolderGuard::~FolderGuard()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool FolderGuard::watch(const QString& path)
{
    if (fd_ < 0 || !path.startsWith(QLatin1Char('/')))
        return false;
    QByteArray folder = Path::encode(path);
    // From the folder up: the ones above are usually watched already.
    for (;;) {
        if (!watched_.contains(folder)) {
            if (!changesAreAllLocal(folder.constData()) || ::inotify_add_watch(fd_, folder.constData(), disturbing) < 0)
                return false;
            watched_.insert(folder);
        }
        if (folder == "/")
            return true;
        const qsizetype slash = folder.lastIndexOf('/');
        folder.truncate(slash <= 0 ? 1 : slash);
    }
}

bool FolderGuard::changed()
{
    if (changed_ || fd_ < 0)
        return true;
    // Only disturbing events are asked for, so any event at all (an
    // overflowing queue included) means a path may lead elsewhere now.
    alignas(inotify_event) char events[4096];
    const ssize_t got = ::read(fd_, events, sizeof events);
    changed_ = got > 0 || (got < 0 && errno != EAGAIN && errno != EINTR);
    return changed_;
}

void FolderGuard::forget()
{
    if (fd_ >= 0)
        ::close(fd_);
    watched_.clear();
    changed_ = !start();
}

} // namespace FileSystem
