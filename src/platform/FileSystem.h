#pragma once

#include "platform/Path.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The few file-system calls the mover and the journal need, on plain POSIX.
// Names go through Path's byte-exact coding. Every call that can fail says
// why with its errno; failures are logged here, at the boundary, so callers
// only decide what a failure means for the user.
namespace FileSystem {

struct [[nodiscard]] Result {
    int error = 0; // errno of the failing call; 0 when it worked
    // A folder moved across file systems whose source still holds something
    // newer than its copy: the move happened, but not all of it.
    bool partial = false;

    explicit operator bool() const { return error == 0; }
    QString reason() const; // the system's words for `error`

    static Result failure(int error) { return Result {error == 0 ? -1 : error, false}; }
};

// Kept for the callers that name the coding through FileSystem.
inline QByteArray encodeName(const QString& path) { return Path::encode(path); }
inline QString decodeName(const QByteArray& bytes) { return Path::decode(bytes); }

// Whether anything (file, folder, link, even a dangling one) sits at the path.
bool exists(const QString& path);
bool isFolder(const QString& path); // a real folder, links not followed
bool isPlainFile(const QString& path); // a regular file, links not followed
bool isProgram(const QString& path);   // a regular file its owner may run, links not followed

// One version of a file: a file replaced by a rename has another inode, one
// written in place another change time.
struct Identity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 changed = 0; // nanoseconds
    qint64 modified = 0;
    bool operator==(const Identity&) const = default;
};
std::optional<Identity> identity(const QString& path); // none when nothing is there

// The absolute path with every link, "." and ".." resolved; none when the
// path does not exist.
std::optional<QString> realPath(const QString& path);

// One folder, no intermediate ones; fails with EEXIST when something is there.
Result makeFolder(const QString& path);
// The folder and any missing parents; fine when it exists afterwards.
Result makePath(const QString& path);
// Removes an empty folder, or a file or link (never a folder's contents).
Result removeFolder(const QString& path);
Result removeFile(const QString& path);
// Removes a file, a link or a whole folder tree without following any link.
Result removeTree(const QString& path);
// Swaps the two names in one step (both must exist, on one file system): at
// every moment each name holds one whole item, whatever stops the program.
Result exchange(const QString& a, const QString& b);
// The names in a folder (hidden ones included, no "." or ".."); none when it
// cannot be listed.
std::optional<QStringList> entries(const QString& folder);

// Steps of a copy across file systems that a journal records, so a run that is
// killed can find and remove an unfinished copy, and knows when a complete one
// took its real name while the source was not yet removed.
struct CopySteps {
    std::function<void(const QString& temporaryPath)> begun; // before the first byte
    std::function<void()> placed; // the checked copy carries the real name
};
using OnTemporary = CopySteps;

// Moves `from` to `to` and never replaces anything at `to`: renameat2 with
// RENAME_NOREPLACE, and across file systems moveByCopy. Fails with EEXIST
// when `to` was taken; `from` is then untouched.
Result moveNoReplace(const QString& from, const QString& to, const OnTemporary& onTemporary = {});
// The cross-file-system path of moveNoReplace: copies the file, link or
// folder tree under a temporary name in `to`'s folder (created exclusively,
// so nothing is overwritten) with its permissions and times, flushes it to
// disk, checks sizes and SHA-256, renames it into place, and only then
// removes from the source what was copied and has not changed since (same
// size and time). A file changed during its copy stays at the source only; a
// folder that keeps something comes back `partial`. On failure the copy is
// removed again and `from` is untouched.
Result moveByCopy(const QString& from, const QString& to, const OnTemporary& onTemporary = {});

// Puts a folder moved across file systems back over what is left of its
// source: entries missing at `source` move there, entries whose bytes equal
// the source's are dropped from `copy`, differing ones come back beside
// theirs under a free name. `copy` is removed once empty. Fails when
// something could not be put back (and leaves it in `copy`).
Result mergeBack(const QString& copy, const QString& source, const std::function<QString(const QString& taken)>& freePlace);

// Whether two regular files hold the same bytes.
bool sameBytes(const QString& a, const QString& b);
// Whether two paths lie on the same file system (both must exist).
bool sameFileSystem(const QString& a, const QString& b);

// A cloud drive's stand-in for a file whose bytes are not on this computer
// (named ".Name.ext.icloud").
bool isCloudOnly(const QString& path);

// Flushes a file's or a folder's entries to disk.
Result syncFile(const QString& path);
Result syncFolder(const QString& path);

// An open folder that renames work relative to, so the kernel does not walk
// the whole path again for every file. Opened without following a link at
// links; `realPath` says where it really is.
class Folder {
public:
    // None when it cannot be opened; `error` then says why.
    static std::optional<Folder> open(const QString& path, int* error = nullptr);
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder();

    const QString& path() const { return path_; }
    const QString& realPath() const { return real_; }
    // Whether `path()` still names this very folder (it was not replaced,
    // by a link or another folder, since it was opened).
    bool stillAtPath() const;
    int descriptor() const { return fd_; }

private:
    Folder() = default;
    int fd_ = -1;
    QString path_;
    QString real_;
    quint64 device_ = 0;
    quint64 inode_ = 0;
};

// renameat2 with RENAME_NOREPLACE into an open folder, or between two; across file
// systems (EXDEV) it falls back to moveByCopy on the paths.
Result moveNoReplace(const QString& from, const Folder& toFolder, const QString& toName, const OnTemporary& onTemporary = {});
Result moveNoReplace(const Folder& fromFolder, const QString& fromName, const Folder& toFolder, const QString& toName,
                     const OnTemporary& onTemporary = {});

} // namespace FileSystem
