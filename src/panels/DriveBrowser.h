#pragma once

#include "cloud/RemoteAccounts.h"
#include "panels/DriveNode.h"

#include <QDialog>
#include <QList>
#include <QUrl>
#include <functional>
#include <optional>

class DriveOutline;
class QLabel;
class QThreadPool;
class QTreeView;
class VKButton;
class VKText;

// One linked drive as an outline of its folders and files, with a side panel
// that describes what is chosen (a preview of a chosen picture) and offers to
// lock the chosen files in Cofra, open the chosen entry on the web, or hand a
// folder to the main window to tidy. Looking changes nothing on the drive.
//
// Over a parent it is a window-modal sheet; without one, a window of its own.
// Listings and previews run on the given pool and come back queued.
class DriveBrowser : public QDialog {
    Q_OBJECT
public:
    DriveBrowser(const RemoteAccount& account, QThreadPool& pool, QWidget* parent = nullptr);

    const RemoteAccount& account() const { return account_; }
    // Called by Tidy, after the browser closed, with a mirror folder path.
    std::function<void(const QString& folder)> onTidy;
    // Opens a web page; the desktop's browser unless a test replaces it. Only
    // http and https addresses reach it.
    std::function<void(const QUrl& page)> openPage;

    void refreshSide();
    // The chosen nodes in row order.
    QList<DriveNode*> selected() const;

    void lockPressed();
    void webPressed();
    void tidyPressed();
    void donePressed();
    void openRow(const QModelIndex& index);

    // For tests: what the window shows now.
    DriveOutline* outline() const { return outline_; }
    QTreeView* tree() const { return tree_; }
    QLabel* picture() const { return picture_; }
    VKText* fileName() const { return fileName_; }
    VKText* fileDetail() const { return fileDetail_; }
    VKText* status() const { return status_; }
    VKButton* lockButton() const { return lockButton_; }
    VKButton* webButton() const { return webButton_; }
    VKButton* tidyButton() const { return tidyButton_; }
    VKButton* doneButton() const { return done_; }
    const std::optional<QString>& previewing() const { return previewing_; }
    // Whether the picture shows a preview rather than a symbol.
    bool showsPreview() const { return showsPreview_; }

private:
    void build();
    QWidget* header();
    QWidget* sideCard();
    QWidget* bottomBar();
    void showSymbol(const QString& name, int size, QFont::Weight weight, bool tertiary);
    void requestPreview(const RemoteEntry& entry);
    void started(DriveNode* folder);
    void finished(DriveNode* folder);
    void updateStatus();
    void openWeb(const QUrl& page);

    RemoteAccount account_;
    QThreadPool& pool_;
    DriveOutline* outline_ = nullptr;
    QTreeView* tree_ = nullptr;
    QLabel* picture_ = nullptr;
    VKText* fileName_ = nullptr;
    VKText* fileDetail_ = nullptr;
    VKText* status_ = nullptr;
    VKButton* lockButton_ = nullptr;
    VKButton* webButton_ = nullptr;
    VKButton* tidyButton_ = nullptr;
    VKButton* done_ = nullptr;
    std::optional<QString> previewing_;
    bool showsPreview_ = false;
    bool statusWarns_ = false;
};
