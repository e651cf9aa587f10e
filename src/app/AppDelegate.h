#pragma once

#include "demo/RunMode.h"
#include "suite/LinkRouter.h"

#include <QMainWindow>
#include <memory>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <optional>

class Updater;
class AppSettings;
class LinkService;
class MacSync;
class ScanQueue;
class WorkPools;

// The application's own duties: the launch sequence, open requests from the
// desktop and later launches, the quit rule and the end-of-run work.
class FolderWatcher;
class MainWindow;
class StatusItem;
class Remembered;
class TidyRun;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    // The run's mode was decided from its switches; the pools run every piece
    // of background work the program starts and must outlive the delegate.
    AppDelegate(RunMode mode, WorkPools& pools, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The launch sequence, run once the event loop is going.
    void launch();

    // Requests handed over by the desktop or a later launch: folder paths and
    // links; an empty list asks to show the window again.
    void openRequests(const QStringList& requests);
    // A folder the desktop asks to open; false when refused.
    bool openFile(const QString& path);
    // A link from the desktop or a later launch: its sender is unknown.
    void openLink(const QString& link);
    void reopen();

    // Closing the last window quits only while no folder is watched.
    bool shouldQuitAfterLastWindowClosed() const;
    void willTerminate();

    QMainWindow* mainWindow() const;
    std::optional<QString> waiting() const { return waiting_; }

private:
    void showMainWindow();
    void tellOfDamagedSettings();
    void openInMainWindow(const QString& folder);
    void startLinkService();
    void route(const QString& link, const LinkRouter::Sender& sender);

    RunMode mode_;
    WorkPools& pools_;
    // Decided once from the mode: a demonstration never touches the person's.
    const SupportFolder support_;
    // Declared before the run, which keeps a reference to it.
    std::unique_ptr<Remembered> remembered_;
    std::unique_ptr<TidyRun> run_;
    std::unique_ptr<FolderWatcher> watcher_;
    QPointer<MainWindow> main_;
    StatusItem* status_ = nullptr;
    std::optional<QString> waiting_;
    std::unique_ptr<LinkService> links_;
    // Made with the main window; its window only when first asked for.
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<ScanQueue> scans_;
    std::unique_ptr<Updater> updater_;
    MacSync* sync_ = nullptr; // a child of the delegate
    // Links that came before the main window existed, routed once it does.
    std::vector<std::pair<QString, LinkRouter::Sender>> waitingLinks_;
};
