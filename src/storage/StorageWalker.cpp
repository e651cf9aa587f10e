/*
 * Measures disk space in one walk over a tree, adding the allocated bytes of entries that are not
 * folders and cutting off folders that are named by the caller or lie on another device. The root
 * is looked at first, which settles a missing path or a single file without a walk. The result is
 * a whole sum or none; a partial total is never handed out.
 */
#include "storage/StorageWalker.h"

#include "platform/FileTree.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <unordered_set>

namespace {

constexpr qint64 stopEvery = 2000;

std::string bytesOf(const QString& path) { return QFile::encodeName(path).toStdString(); }

} // namespace

std::optional<qint64> StorageWalker::device(const QString& path)
{
    const auto facts = FileTree::look(bytesOf(path));
    if (!facts)
        return std::nullopt;
    return qint64(facts->device);
}

bool StorageWalker::readable(const QString& path) { return FileTree::canList(bytesOf(path)); }

std::optional<qint64> StorageWalker::size(const QString& path, const QSet<QString>& skipping, const Device& device,
    const Stop& stop)
{
    const std::string root = bytesOf(QDir::cleanPath(path));
    int error = 0;
    const auto facts = FileTree::look(root, &error);
    if (!facts) {
        // Nothing there is nothing to count; anything else (no right to look)
        // is not knowing, which must not read as an empty folder.
        if (error == ENOENT || error == ENOTDIR)
            return qint64(0);
        return std::nullopt;
    }
    if (!facts->isDirectory)
        return facts->allocated;

    std::unordered_set<std::string> skipped;
    // Cleaned and encoded the same way as the root, because the walk's paths are compared with
    // these byte for byte: "/a/b/" has to become "/a/b" to match.
    for (const QString& each : skipping)
        skipped.insert(bytesOf(QDir::cleanPath(each)));
    // The root is numbered by the same source as its subfolders; a caller's numbers need not be
    // comparable with those of the file system.
    const std::optional<qint64> rootDevice = device ? device(QFile::decodeName(root.c_str())) : qint64(facts->device);

    qint64 total = 0;
    qint64 items = 0;
    bool stopped = false;
    const auto visit = [&](const FileTree::Item& item) {
        // Counting comes first, so `stop` is asked at entries 2000, 4000 and so on, and a tree of
        // fewer entries never asks it.
        if (++items % stopEvery == 0 && stop && stop()) {
            stopped = true;
            return FileTree::Next::stop;
        }
        if (!item.facts.isDirectory) {
            total += item.facts.allocated;
            return FileTree::Next::go;
        }
        // Tested before the device, so the caller's device function is not asked about a folder
        // that is left out anyway.
        if (!skipped.empty() && skipped.count(item.path))
            return FileTree::Next::skip;
        const std::optional<qint64> here =
            device ? device(QFile::decodeName(QByteArray::fromStdString(item.path))) : qint64(item.facts.device);
        return here == rootDevice ? FileTree::Next::go : FileTree::Next::skip;
    };
    switch (FileTree::walk(root, visit)) {
    case FileTree::Ending::done:
        return stopped ? std::nullopt : std::optional<qint64>(total);
    // A folder that could not be read would make the sum too small, so no number is given.
    case FileTree::Ending::stopped:
    case FileTree::Ending::unlistable:
    case FileTree::Ending::lost:
        return std::nullopt;
    }
    return std::nullopt;
}
