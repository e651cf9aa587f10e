#pragma once

#include "cloud/RemoteAccounts.h"
#include "panels/DriveNode.h"

#include <QAbstractItemModel>
#include <QString>
#include <memory>

class QThreadPool;

// The drive browser's outline: the account's folders and files, each folder
// listed on the pool the first time it opens (a failed one again the next
// time), and every listed folder recorded in the remote catalog so a later
// tidy of it finds the remote folder. Looking never changes the drive.
class DriveOutline : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { name, date, size, columns };

    DriveOutline(const RemoteAccount& account, QThreadPool& pool, QObject* parent = nullptr);
    ~DriveOutline() override;

    const RemoteAccount& account() const { return account_; }
    DriveNode* root() const { return root_.get(); }
    DriveNode* node(const QModelIndex& index) const;
    QModelIndex indexOf(const DriveNode* node, int column = 0) const;
    // Starts a folder's listing unless it has one or one is under way.
    void load(DriveNode* folder);
    // The widget whose appearance the colours follow.
    void setAppearanceSource(const QWidget* widget) { appearance_ = widget; }

    // The symbol of a file entry, from its MIME type.
    static QString symbolFor(const RemoteEntry& entry);
    static QString dateText(const std::optional<QDateTime>& date);
    static QString sizeText(const RemoteEntry& entry);
    // The name cell's tooltip, as plain words.
    static QString tipOf(const DriveNode& node);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
    void loadStarted(DriveNode* folder);
    void loadFinished(DriveNode* folder);

private:
    void finish(DriveNode* folder, std::optional<std::vector<RemoteEntry>> entries, const QString& problem);

    RemoteAccount account_;
    QThreadPool& pool_;
    std::unique_ptr<DriveNode> root_;
    const QWidget* appearance_ = nullptr;
    // Shared with the listings under way, which may outlive the outline.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
