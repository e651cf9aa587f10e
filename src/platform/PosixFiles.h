#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QThreadPool;

// What the folder listing needs of the file system, read straight from
// openat/readdir/statx so a folder of 100,000 entries lists in one pass.
// Links are never followed except where a member says so. Names go through
// FileSystem's byte-exact coding, so an item names its file again.
namespace PosixFiles {

struct Stat {
    bool isDirectory = false; // the entry itself; a link to a folder is not one
    bool isSymlink = false;
    bool linksToDirectory = false; // a link whose target is a folder
    qint64 size = 0;
    std::optional<QDateTime> created; // birth time where the file system keeps it
    std::optional<QDateTime> modified;
    // Immutable or append-only (chattr +i / +a): such a file cannot be moved,
    // so it is what a file manager would call locked.
    bool isImmutable = false;
};

struct Entry {
    QString name;
    std::optional<Stat> stat; // none when the entry vanished or cannot be read
};

// Every entry of the folder except "." and "..", in the order the file system
// gives them; none when the folder cannot be opened.
std::optional<std::vector<Entry>> list(const QString& folder);
// The same entries handed over one by one as each name is read, for a folder
// too big to hold twice; false when the folder cannot be opened.
bool eachEntry(const QString& folder, const std::function<void(Entry&& entry)>& visit);
// How many entries list() would give now, from the names alone.
std::optional<size_t> count(const QString& folder);
// Asks for a big buffer that is about to be filled to be backed by large
// pages: where page faults are dear (virtual machines) a fault per small page
// costs more than filling it. Only advice: nothing changes where it is not taken.
void preferLargePages(void* start, size_t bytes);
// The entry names and whether each is a folder, from the directory itself
// (no statx unless the file system leaves the type out): enough to show a
// folder of 100,000 entries at once and read details only for rows in view.
struct TypedName {
    QString name;
    bool isDirectory = false; // the entry itself; a link to a folder is not one
};
std::optional<std::vector<TypedName>> typedNames(const QString& folder);
// The entry names only (no attributes), for quick inspections.
std::optional<std::vector<QString>> names(const QString& folder);
std::optional<Stat> stat(const QString& path);
// True when something (a link too, even a dangling one) is at the path.
bool exists(const QString& path);

// Runs work(begin, end) over [0, count), split across the helpers' threads and
// the calling one when the count is large and helpers are given, and returns
// when every part is done.
void inParts(size_t count, const std::function<void(size_t begin, size_t end)>& work, QThreadPool* helpers = nullptr);

} // namespace PosixFiles
