#pragma once

#include "panels/FileNode.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <functional>
#include <memory>

// The live folder as the tree sees it: name, date modified, size and kind of
// each item, folders listed only when they are first opened. Renames and
// drops are handed to the owner, which changes the files and reloads.
class FolderModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { name, date, size, kind, columns };

    explicit FolderModel(QObject* parent = nullptr);

    // Replaces the whole tree with a fresh one of `path`.
    void setRoot(const QString& path);
    FileNode* root() const { return root_.get(); }
    FileNode* node(const QModelIndex& index) const;
    QModelIndex indexOf(const FileNode* node, int column = 0) const;

    // The widget whose appearance the text colours follow.
    void setAppearanceSource(const QWidget* widget) { appearance_ = widget; }

    // Set by the owner: true when the rename or drop changed something.
    std::function<bool(FileNode* item, const QString& typed)> onRename;
    std::function<bool(const QStringList& paths, FileNode* target)> canDrop;
    std::function<bool(const QStringList& paths, FileNode* target)> onDrop;

    static QString dateText(const std::optional<QDateTime>& date);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent) override;

    // The local paths a drag carries.
    static QStringList paths(const QMimeData* data);

private:
    FileNode* targetOf(const QModelIndex& parent) const;
    QIcon iconOf(const FileNode& node) const;

    std::unique_ptr<FileNode> root_;
    const QWidget* appearance_ = nullptr;
    mutable QHash<QString, QIcon> icons_;
};
