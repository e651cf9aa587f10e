#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The few file-system calls the mover and the journal need, on plain POSIX.
//
// Linux file names are bytes, not text. Bytes that are not valid UTF-8 are
// carried in a QString as the lone surrogates U+DC80…U+DCFF (one per byte), so
// a name read here and handed back here names the same file again; Qt's own
// file classes would turn such bytes into U+FFFD and lose the file.
namespace FileSystem {

// Bytes of a path as the kernel wants them, and back (see above).
QByteArray encodeName(const QString& path);
QString decodeName(const QByteArray& bytes);

// Whether anything (file, folder, link, even a dangling one) sits at the path.
bool exists(const QString& path);
bool isFolder(const QString& path); // a real folder, links not followed

// The absolute path with every link, "." and ".." resolved; none when the
// path does not exist.
std::optional<QString> realPath(const QString& path);

// One folder, no intermediate ones; false when it exists or cannot be made.
bool makeFolder(const QString& path);
// The folder and any missing parents; true when it exists afterwards.
bool makePath(const QString& path);
// Removes an empty folder, or a file or link (never a folder's contents).
bool removeFolder(const QString& path);
bool removeFile(const QString& path);
// The names in a folder (hidden ones included, no "." or ".."); none when it
// cannot be listed.
std::optional<QStringList> entries(const QString& folder);

// Moves `from` to `to` and never replaces anything at `to`: renameat2 with
// RENAME_NOREPLACE, and across file systems moveByCopy. false when `to` was
// taken or the move failed; `from` is then untouched.
bool moveNoReplace(const QString& from, const QString& to);
// The cross-file-system path of moveNoReplace: copies the file, link or folder
// tree to `to` (created exclusively, so nothing is overwritten) with its
// permissions and times, flushes it to disk, checks sizes and SHA-256, and
// only then removes `from`. On failure the partial copy is removed again.
bool moveByCopy(const QString& from, const QString& to);

// Flushes a file's or a folder's entries to disk.
// A cloud drive's stand-in for a file whose bytes are not on this computer
// (named ".Name.ext.icloud").
bool isCloudOnly(const QString& path);

bool syncFile(const QString& path);
bool syncFolder(const QString& path);

} // namespace FileSystem
