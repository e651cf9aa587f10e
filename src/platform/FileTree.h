#pragma once

#include <QtGlobal>
#include <functional>
#include <optional>
#include <string>

// One pass over a folder tree through the file system's own calls: every
// entry is looked at where it is (links are never followed), names stay the
// bytes the file system holds, and the walk keeps its place in memory rather
// than on the call stack, so a tree of any depth neither crashes nor runs out
// of open folders.
namespace FileTree {

// What lstat says of one entry.
struct Facts {
    bool isDirectory = false;
    qint64 allocated = 0; // blocks on disk × 512
    quint64 device = 0;
};

// The entry's own facts; none when lstat fails, with its errno in `error`.
std::optional<Facts> look(const std::string& path, int* error = nullptr);

// Whether the folder can be opened for listing (it is closed at once).
bool canList(const std::string& path);

// One entry met by walk(): its full path as bytes, and its facts.
struct Item {
    const std::string& path;
    const Facts& facts;
};

enum class Next {
    go,   // go on (into the item, when it is a folder)
    skip, // leave a folder's contents out
    stop, // end the walk
};

enum class Ending {
    done,       // every reachable entry was visited
    stopped,    // the visitor said stop
    unlistable, // the root could not be opened for listing
    lost,       // the tree moved while it was walked, so the pass cannot finish
};

// Visits every entry below the folder `root` (not the root itself), a folder
// before its contents. Folders that cannot be opened, and entries gone before
// they could be looked at, are passed over. A folder that is one of its own
// ancestors (a bind mount of a parent) is never entered twice.
Ending walk(const std::string& root, const std::function<Next(const Item&)>& visit);

} // namespace FileTree
