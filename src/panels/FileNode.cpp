#include "panels/FileNode.h"

#include "core/L.h"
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
    if (const auto stat = PosixFiles::stat(path_)) {
        isFolder_ = stat->isDirectory;
        size_ = stat->isDirectory ? 0 : stat->size;
        modified_ = stat->modified;
    }
}

FileNode::FileNode(QString path, FileNode* parent, bool isFolder, qint64 size, std::optional<QDateTime> modified)
    : path_(std::move(path))
    , parent_(parent)
    , isFolder_(isFolder)
    , size_(size)
    , modified_(std::move(modified))
{
}

QString FileNode::name() const { return QFileInfo(path_).fileName(); }

const QString& FileNode::kind() const
{
    if (!kind_) {
        if (isFolder_) {
            kind_ = L::t(QStringLiteral("Folder"), QStringLiteral("مجلد"));
        } else {
            // By name only: opening every file to sniff it would make a large folder crawl.
            static const QMimeDatabase database;
            const QMimeType type = database.mimeTypeForFile(path_, QMimeDatabase::MatchExtension);
            const QString comment = type.isValid() && !type.isDefault() ? type.comment() : QString();
            kind_ = comment.isEmpty() ? L::t(QStringLiteral("Document"), QStringLiteral("مستند")) : comment;
        }
    }
    return *kind_;
}

const std::vector<std::unique_ptr<FileNode>>& FileNode::children()
{
    if (loaded_)
        return *loaded_;
    loaded_.emplace();
    if (!isFolder_)
        return *loaded_;
    const auto entries = PosixFiles::list(path_);
    if (!entries)
        return *loaded_;
    std::vector<std::unique_ptr<FileNode>> nodes;
    nodes.reserve(entries->size());
    const QString prefix = path_.endsWith(QLatin1Char('/')) ? path_ : path_ + QLatin1Char('/');
    for (const PosixFiles::Entry& entry : *entries) {
        if (entry.name.startsWith(QLatin1Char('.')))
            continue;
        const bool folder = entry.stat && entry.stat->isDirectory;
        nodes.push_back(std::make_unique<FileNode>(prefix + entry.name, this, folder,
            entry.stat && !folder ? entry.stat->size : 0, entry.stat ? entry.stat->modified : std::nullopt));
    }
    // The file manager's order: case aside, numbers by value; equal names keep the listing's order.
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(nodes.size());
    for (const auto& node : nodes)
        keys.push_back(collator.sortKey(node->name()));
    std::vector<size_t> order(nodes.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (nodes[a]->isFolder_ != nodes[b]->isFolder_)
            return nodes[a]->isFolder_;
        return keys[a].compare(keys[b]) < 0;
    });
    loaded_->reserve(nodes.size());
    for (size_t index : order) {
        nodes[index]->row_ = int(loaded_->size());
        loaded_->push_back(std::move(nodes[index]));
    }
    return *loaded_;
}
