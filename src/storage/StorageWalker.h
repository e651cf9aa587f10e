#pragma once

#include <QSet>
#include <QString>
#include <functional>
#include <optional>

// How much disk space a file or folder tree takes: the allocated blocks of
// everything in it, staying on the device where it starts, leaving out the
// folders the caller names, links counted as themselves.
namespace StorageWalker {

using Device = std::function<std::optional<qint64>(const QString& path)>;
using Stop = std::function<bool()>;

// The allocated bytes of `path` and everything below it. `skipping` holds
// clean absolute paths of folders whose contents are left out. `device`
// numbers a folder's device (empty: what lstat says, read during the walk);
// a subfolder whose number differs from the root's is left out, and two
// absent numbers count as equal. `stop` is asked at every 2000th entry.
// 0 when nothing is there; none when the tree cannot be measured (a folder
// that cannot be listed, a root out of reach) or the walk was stopped.
std::optional<qint64> size(const QString& path, const QSet<QString>& skipping = {}, const Device& device = {},
    const Stop& stop = {});

// The device number of the entry itself (a final link is not followed);
// none when lstat fails.
std::optional<qint64> device(const QString& path);

// Whether the folder can be opened for listing.
bool readable(const QString& path);

} // namespace StorageWalker
