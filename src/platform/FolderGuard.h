#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <set>

// Notices, without looking at the disk, when a folder it watches or any
// folder above one (up to "/") is moved or removed. A long run of moves
// through open folder descriptors asks it once per move instead of walking
// every folder's path again: as long as nothing on a folder's path moved,
// the path still leads to the folder that was opened.
//
// The kernel queues the notice before the rename or removal that causes it
// returns, so a change that happened before a call to changed() is always
// seen by it.
namespace FileSystem {

class FolderGuard {
public:
    // None when the system gives no watcher (too many in use): callers then
    // check each folder's path themselves.
    static std::optional<FolderGuard> make();
    FolderGuard(FolderGuard&& other) noexcept;
    FolderGuard& operator=(FolderGuard&& other) noexcept;
    FolderGuard(const FolderGuard&) = delete;
    FolderGuard& operator=(const FolderGuard&) = delete;
    ~FolderGuard();

    // Watches the folder at this absolute path and every folder above it.
    // Call it before opening the folder, so a swap in between is seen too.
    // False when one of them cannot be watched, or lies on a file system
    // that can change without this computer's kernel knowing (network,
    // user-space).
    bool watch(const QString& path);
    // Whether a watched folder moved or vanished since the last forget().
    // Once true it stays true until forget().
    bool changed();
    // Stops watching everything, and forgets what changed.
    void forget();

private:
    FolderGuard() = default;
    bool start();
    int fd_ = -1;
    bool changed_ = false;
    std::set<QByteArray> watched_;
};

} // namespace FileSystem
