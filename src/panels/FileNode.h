#pragma once

#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

// One item of the live folder tree, read lazily: a folder lists its children
// the first time they are asked for and never again (a fresh tree brings
// fresh contents).
class FileNode {
public:
    // Reads the item's details; an item that cannot be read is a file of size 0
    // with no date.
    FileNode(QString path, FileNode* parent);
    // From the parent's listing, which knows only the name and whether it is a
    // folder; size and date are read when first asked for (rows in view).
    FileNode(QString path, FileNode* parent, bool isFolder);

    const QString& path() const { return path_; }
    QString name() const;
    bool isFolder() const { return isFolder_; }
    qint64 size() const;
    const std::optional<QDateTime>& modified() const;
    // Whether size and date were read yet.
    bool hasDetails() const { return detailed_; }
    // The shared-mime-info description, looked up on first use.
    const QString& kind() const;
    // The shared-mime-info type's name by the file's name, looked up on first
    // use: the type database's lock may be held by a reading thread.
    const QString& typeName() const;
    FileNode* parent() const { return parent_; }

    // Folders first, then files, each in the file manager's name order;
    // hidden items are left out; an unreadable folder has none.
    const std::vector<std::unique_ptr<FileNode>>& children();
    bool isLoaded() const { return loaded_.has_value(); }
    // Its place among its parent's children (0 for the root).
    int row() const { return row_; }

private:
    QString path_;
    FileNode* parent_;
    int row_ = 0;
    bool isFolder_ = false;
    void readDetails() const;

    mutable bool detailed_ = false;
    mutable qint64 size_ = 0;
    mutable std::optional<QDateTime> modified_;
    mutable std::optional<QString> kind_;
    mutable std::optional<QString> typeName_;
    std::optional<std::vector<std::unique_ptr<FileNode>>> loaded_;
};
