/*
 * Reads the local folder tree on demand, one node per item. children() lists a folder once, sorts
 * it and numbers the rows; size, date, type and kind are each fetched at the first call of their
 * getter and then kept. The const getters fill mutable fields without a lock, so a node needs one
 * thread at a time.
 */
#include "panels/FileNode.h"

#include "core/DariVado.h"
#include "platform/PosixFiles.h"

#include <QCollator>
#include <QFileInfo>
#include <QMimeDatabase>
#include <algorithm>
#include <numeric>

FileNode::FileNode(QString path, FileNode* parent)
    : path_(std::move(path))
    , parent_(parent)
{
    readDetails();
    if (const auto stat = PosixFiles::stat(path_))
        isFolder_ = stat->isDirectory;
}

FileNode::FileNode(QString path, FileNode* parent, bool isFolder)
    : path_(std::move(path))
    , parent_(parent)
    , isFolder_(isFolder)
{
}

void FileNode::readDetails() const
{
    if (detailed_)
        return;
    // Set before the stat, so an item that cannot be read is not tried again and keeps size 0 and
    // no date.
    detailed_ = true;
    if (const auto stat = PosixFiles::stat(path_)) {
        size_ = stat->isDirectory ? 0 : stat->size;
        modified_ = stat->modified;
    }
}

qint64 FileNode::size() const
{
    readDetails();
    return size_;
}

const std::optional<QDateTime>& FileNode::modified() const
{
    readDetails();
    return modified_;
}

QString FileNode::name() const
{
    const qsizetype slash = path_.lastIndexOf(QLatin1Char('/'));
    // A path ending in a slash is returned whole, which gives the root "/" a name.
    return slash < 0 || slash == path_.size() - 1 ? path_ : path_.mid(slash + 1);
}

const QString& FileNode::typeName() const
{
    if (!typeName_) {
        // By name only: the tree must not open every file it shows.
        static const QMimeDatabase types;
        typeName_ = isFolder_ ? QStringLiteral("inode/directory") : types.mimeTypeForFile(path_, QMimeDatabase::MatchExtension).name();
    }
    return *typeName_;
}

const QString& FileNode::kind() const
{
    if (!kind_)
        kind_ = DariVado::typeDescription(path_, isFolder_);
    return *kind_;
}

const std::vector<std::unique_ptr<FileNode>>& FileNode::children()
{
    if (loaded_)
        return *loaded_;
    // Stored before any listing, so a plain file or an unreadable folder also counts as loaded and
    // stays empty.
    loaded_.emplace();
    if (!isFolder_)
        return *loaded_;
    const auto entries = PosixFiles::typedNames(path_);
    if (!entries)
        return *loaded_;
    std::vector<std::unique_ptr<FileNode>> nodes;
    nodes.reserve(entries->size());
    const QString prefix = path_.endsWith(QLatin1Char('/')) ? path_ : path_ + QLatin1Char('/');
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(entries->size());
    for (const PosixFiles::TypedName& entry : *entries)
        if (!entry.name.startsWith(QLatin1Char('.'))) {
            // Nodes and keys grow together, hidden names skipped in both, because the sort below
            // looks both up by the same index.
            nodes.push_back(std::make_unique<FileNode>(prefix + entry.name, this, entry.isDirectory));
            keys.push_back(collator.sortKey(entry.name));
        }
    // The file manager's order: case aside, numbers by value; equal names keep the listing's order.
    std::vector<size_t> order(nodes.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (nodes[a]->isFolder_ != nodes[b]->isFolder_)
            return nodes[a]->isFolder_;
        return keys[a].compare(keys[b]) < 0;
    });
    loaded_->reserve(nodes.size());
    for (size_t index : order) {
        // Rows are numbered in sorted order here, which lets row() answer without searching the
        // siblings.
        nodes[index]->row_ = int(loaded_->size());
        loaded_->push_back(std::move(nodes[index]));
    }
    return *loaded_;
}
