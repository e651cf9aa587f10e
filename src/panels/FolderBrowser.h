#pragma once

#include "moves/Batch.h"
#include "moves/Journal.h"
#include "views/CentreView.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class FileNode;
class FolderModel;
class Pill;
class QFileSystemWatcher;
class QTreeView;
class QUrl;
class VKText;

// The open folder as it really is on disk, kept up to date while it changes.
// The person can rename items in place, make a folder, drag items into
// folders, open files, show items in the file manager and ask for a tidy.
// Every change to files is one journaled batch handed to the owner, so Undo
// puts it back like a tidy.
class FolderBrowser : public QWidget, public CentreView {
    Q_OBJECT
public:
    // A burst of changes on disk gives one reload this long after the last one.
    static constexpr qint64 settleMs = 200;

    // Renames, new folders and drops are recorded in `journal`.
    explicit FolderBrowser(Journal journal, QWidget* parent = nullptr);
    ~FolderBrowser() override;

    // Shows and watches the folder; the same folder again only reloads.
    void show(const QString& folder);
    using QWidget::show;
    // Rebuilds the tree from disk, keeping what was open and selected.
    void reload();

    std::function<void(const QString& folder)> onTidy;
    std::function<void(const Batch& batch)> onChanged;
    // Locks copies of the chosen files away; the secure-records link fills it in.
    std::function<void(const QStringList& files)> onLock;
    // Where the folder shown as a centre view comes from (the window's open folder).
    std::function<std::optional<QString>()> openFolder;
    // How files and folders are opened and shown; tests put recorders here.
    std::function<bool(const QUrl& url)> openUrl;
    std::function<bool(const QStringList& paths)> reveal;

    // The pills' actions and the double click, callable by the owner and tests.
    void makeFolder();
    void tidySelected();
    void showInFinder();
    void lockSelected();
    void open(const QModelIndex& index);
    // Renames as if typed in place; true when the item's name changed on disk.
    bool rename(FileNode* item, const QString& typed);
    // Whether a drop of these paths onto the target would be taken, and the drop itself.
    bool canDrop(const QStringList& paths, FileNode* target) const;
    bool drop(const QStringList& paths, FileNode* target);

    // A typed name as it will stand on disk (the gate every typed name passes),
    // or empty when the gate refuses it.
    static QString typedName(const QString& typed);

    QTreeView* tree() const { return tree_; }
    FolderModel* model() const { return model_; }
    std::optional<QString> root() const;
    VKText* countLabel() const { return count_; }
    VKText* pathLabel() const { return path_; }
    QStringList watched() const;
    // The row of a path among the visible rows, or an invalid index.
    QModelIndex indexOf(const QString& path) const;
    QStringList selectedPaths() const;
    int reloads() const { return reloads_; }
    // Whether the pills show their symbols only, the bar being too narrow for their titles.
    bool compactPills() const { return compact_; }

    // As a centre view of the main window.
    QWidget* widget() override { return this; }
    void show(const CentreState& state) override;
    // The watch keeps the tree current; a refresh only follows another open folder.
    void refresh(const CentreState& state) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitPills();
    void refreshCounts();
    void watch();
    void reloadSoon();
    void reloadLater();
    QStringList expandedPaths() const;
    QList<FileNode*> selectedNodes() const;
    // Every row the tree shows, top to bottom.
    QList<FileNode*> visibleNodes() const;
    void warn(const QString& text);

    const Journal journal_;
    FolderModel* model_;
    QTreeView* tree_;
    VKText* path_;
    VKText* count_;
    QWidget* live_;
    std::vector<Pill*> pills_;
    bool compact_ = false;
    QFileSystemWatcher* watcher_;
    quint64 reloadStamp_ = 0;
    bool reloadQueued_ = false;
    int reloads_ = 0;
};
