#include "platform/FileTree.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace {

FileTree::Facts factsOf(const struct stat& info)
{
    return {S_ISDIR(info.st_mode), qint64(info.st_blocks) * 512, quint64(info.st_dev)};
}

struct Identity {
    quint64 device;
    quint64 inode;
    bool operator==(const Identity&) const = default;
};

struct IdentityHash {
    size_t operator()(const Identity& id) const { return std::hash<quint64>()(id.inode * 31 + id.device); }
};

// One open folder of the walk. Only the deepest few keep their descriptor:
// the others are opened again through ".." on the way back up, so a very deep
// tree never runs out of descriptors.
struct Frame {
    int fd = -1;
    Identity id {};
    size_t pathLength = 0;
    std::vector<std::string> folders; // subfolders still to enter
    size_t nextFolder = 0;
};

constexpr size_t openFrames = 32;

int openFolderAt(int at, const char* name)
{
    return openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

std::optional<Identity> identityOf(int fd)
{
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return Identity {quint64(info.st_dev), quint64(info.st_ino)};
}

class Walk {
public:
    Walk(std::string root, const std::function<FileTree::Next(const FileTree::Item&)>& visit)
        : path_(std::move(root)), visit_(visit)
    {
        while (path_.size() > 1 && path_.back() == '/')
            path_.pop_back();
    }

    ~Walk()
    {
        for (Frame& frame : frames_)
            if (frame.fd >= 0)
                close(frame.fd);
    }

    FileTree::Ending run()
    {
        const int fd = openFolderAt(AT_FDCWD, path_.c_str());
        if (fd < 0)
            return FileTree::Ending::unlistable;
        if (!enter(fd, path_ == "/" ? 0 : path_.size()))
            return FileTree::Ending::unlistable;
        if (!list(frames_.back()))
            return FileTree::Ending::stopped;
        while (!frames_.empty()) {
            Frame& top = frames_.back();
            if (top.nextFolder < top.folders.size()) {
                const std::string name = std::move(top.folders[top.nextFolder++]);
                const int child = openFolderAt(top.fd, name.c_str());
                if (child < 0)
                    continue; // unreadable, or gone: passed over
                const size_t length = top.pathLength;
                path_.resize(length);
                path_ += '/';
                path_ += name;
                if (!enter(child, path_.size()))
                    continue;
                if (!list(frames_.back()))
                    return FileTree::Ending::stopped;
            } else if (!leave()) {
                return FileTree::Ending::lost;
            }
        }
        return FileTree::Ending::done;
    }

private:
    // Takes `fd` as the newest frame; false (and `fd` closed) when it is not a
    // folder or is already one of the frames (a loop through a bind mount).
    bool enter(int fd, size_t pathLength)
    {
        const auto id = identityOf(fd);
        if (!id || ancestors_.count(*id)) {
            close(fd);
            return false;
        }
        ancestors_.insert(*id);
        frames_.push_back(Frame {fd, *id, pathLength, {}, 0});
        if (frames_.size() > openFrames) {
            Frame& far = frames_[frames_.size() - openFrames - 1];
            close(far.fd);
            far.fd = -1;
        }
        return true;
    }

    // Drops the newest frame, opening its parent again when that was closed.
    // False when the parent found through ".." is not the folder left earlier.
    bool leave()
    {
        Frame done = std::move(frames_.back());
        frames_.pop_back();
        ancestors_.erase(done.id);
        bool same = true;
        if (!frames_.empty() && frames_.back().fd < 0) {
            const int parent = openFolderAt(done.fd, "..");
            const auto id = parent >= 0 ? identityOf(parent) : std::nullopt;
            same = id && *id == frames_.back().id;
            if (same)
                frames_.back().fd = parent;
            else if (parent >= 0)
                close(parent);
        }
        close(done.fd);
        return same;
    }

    // Visits every entry of the newest frame and notes its subfolders.
    // False when the visitor said stop.
    bool list(Frame& frame)
    {
        const int listing = dup(frame.fd);
        DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr;
        if (!dir) {
            if (listing >= 0)
                close(listing);
            return true;
        }
        bool goOn = true;
        while (goOn) {
            errno = 0;
            const dirent* entry = readdir(dir);
            if (!entry)
                break;
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            struct stat info {};
            if (fstatat(frame.fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // gone since the listing, or not ours to look at
            const FileTree::Facts facts = factsOf(info);
            path_.resize(frame.pathLength);
            path_ += '/';
            path_ += name;
            switch (visit_(FileTree::Item {path_, facts})) {
            case FileTree::Next::stop:
                goOn = false;
                break;
            case FileTree::Next::go:
                if (facts.isDirectory && !ancestors_.count(Identity {quint64(info.st_dev), quint64(info.st_ino)}))
                    frame.folders.emplace_back(name);
                break;
            case FileTree::Next::skip:
                break;
            }
        }
        closedir(dir);
        return goOn;
    }

    std::string path_;
    const std::function<FileTree::Next(const FileTree::Item&)>& visit_;
    std::vector<Frame> frames_;
    std::unordered_set<Identity, IdentityHash> ancestors_;
};

} // namespace

std::optional<FileTree::Facts> FileTree::look(const std::string& path, int* error)
{
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        if (error)
            *error = errno;
        return std::nullopt;
    }
    return factsOf(info);
}

bool FileTree::canList(const std::string& path)
{
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return false;
    closedir(dir);
    return true;
}

FileTree::Ending FileTree::walk(const std::string& root, const std::function<Next(const Item&)>& visit)
{
    return Walk(root, visit).run();
}
