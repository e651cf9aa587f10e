#include "app/AppDelegate.h"
#include "app/AppSettings.h"
#include "app/AppUpdates.h"
#include "app/LinkHooks.h"
#include "app/OpenRequests.h"
#include "app/AccountWiring.h"
#include "app/Relaunch.h"
#include "app/SyncWiring.h"
#include "mainwindow/MainMenu.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/StatusItem.h"
#include "run/TidyRun.h"
#include "suite/ScanQueue.h"
#include "suite/ScanReading.h"
#include "suite/VarnokPemberLink.h"
#include "suite/Updater.h"

#include "cloud/RemoteAccounts.h"
#include "cloud/RemoteMover.h"
#include "platform/Keyring.h"

#include "demo/DemoFolder.h"
#include "demo/DemoScript.h"
#include "design/AppAppearance.h"
#include "design/VKMotion.h"
#include "design/VKRoom.h"
#include "core/AppConfig.h"
#include "core/Defaults.h"
#include "core/L.h"
#include "design/VKToast.h"
#include "panels/HomeScreen.h"
#include "sync/MacSync.h"
#include "panels/TourOverlay.h"
#include "sheets/QuestionsSheet.h"
#include "moves/Journal.h"
#include "moves/Mover.h"
#include "moves/TrashReader.h"
#include "planning/DesktopIcons.h"
#include "planning/FolderWatcher.h"
#include "planning/Remembered.h"
#include "reading/AnalysisCache.h"
#include "run/WorkPools.h"
#include "panels/VaultLock.h"
#include "platform/LinkService.h"
#include "core/Clock.h"
#include "storage/StorageOverview.h"

#include <QApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUrl>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcApp, "com.varnok.tresk.app")

} // namespace

AppDelegate::AppDelegate(RunMode mode, WorkPools& pools, QObject* parent)
    : QObject(parent)
    , mode_(std::move(mode))
    , pools_(pools)
    , support_(DemoScript::supportFolder(mode_))
    // The watcher lists and moves on the moves worker, never on this thread,
    // and never while a Zuro or an undo moves files there.
    , watcher_(std::make_unique<FolderWatcher>(pools.pool(WorkPools::Pool::moves), support_))
{
}

AppDelegate::~AppDelegate()
{
    settings_.reset();
    delete main_;
    run_.reset();
}

QMainWindow* AppDelegate::mainWindow() const { return main_; }

void AppDelegate::launch()
{
    // Demonstrations must not touch the user's data: isolate before any store
    // is read (their support folder was set apart when the delegate was made).
    DemoScript::isolate(mode_);
    // A language change relaunches the program, but never in the middle of a batch.
    Relaunch::setBusyCheck([] { return Mover::isBusy(); });
    Brand::registerFonts();
    AppAppearance::apply(mode_.arguments);
    VKMotion::watchWindows();
    // Linked drives keep their list in this run's support folder (a
    // demonstration's holds none) and their tokens in the keyring, whose jobs
    // wait on their own thread, never on the window's.
    RemoteAccounts::useSupportFolder(support_.path);
    Keyring::usePool(&pools_.pool(WorkPools::Pool::keychain));
    VaultLock::usePool(&pools_.pool(WorkPools::Pool::vault));
    // Batches in a linked drive's mirror folder belong to the drive's mover.
    RemoteMover::install();
    // Undoing a Desktop line-up puts the icons back where they were.
    DesktopIcons::installRestore();
    // A run a crash cut off is settled before any window reads the journal:
    // its unfinished copies go, and its folder tells of it when next opened.
    Journal(support_).recoverAll();
    showMainWindow();
    startLinkService();
    AccountWiring::start(pools_, mode_.scripted);
    if (AppUpdates::startsByItself(mode_.scripted || mode_.onMadeUpData))
        updater_->start();
    tellOfDamagedSettings();
    watcher_->start();
    // Right after the watcher: the summary it publishes names the watched folders.
    sync_->startIfConnected();
    // A scripted run's window keeps the size its pictures are made at.
    if (!mode_.scripted) {
        AccountWiring::reportStatus(*run_, *watcher_);
        VKRoom::keep(main_, VKRoom::ownID);
    }
    // Holding copies of an emptied Trash whose keeping time ran out; what could
    // not be deleted waits for the next launch.
    pools_.pool(WorkPools::Pool::housekeeping).start([journal = Journal(support_)] { TrashReader::purgeExpired(journal); });
    DemoScript::runIfAsked(mode_, main_);
    if (waiting_)
        openInMainWindow(*waiting_);
    for (const auto& [link, sender] : std::exchange(waitingLinks_, {}))
        route(link, sender);
}

// Sibling programs that must be known by the program reach it over the bus;
// a scripted run is self-contained and leaves the name to the person's own.
void AppDelegate::startLinkService()
{
    if (mode_.scripted)
        return;
    links_ = std::make_unique<LinkService>();
    links_->onLink = [this](const QString& link, std::shared_ptr<const PeerProcess> sender) {
        route(link, VKTrust::sender(std::move(sender)));
    };
    if (!links_->start())
        links_.reset();
}

// A settings file that could not be read was set aside and the program runs on
// defaults: the person hears it once, at the launch that found it.
void AppDelegate::tellOfDamagedSettings()
{
    for (Defaults* domain : {&Defaults::standard(), Defaults::shared()}) {
        if (!domain)
            continue;
        if (const std::optional<QString> notice = domain->takeDamageNotice())
            VKToast::showOver(*notice, QStringLiteral("exclamationmark.triangle.fill"), VK::warn(), main_, 6.0);
    }
}

void AppDelegate::showMainWindow()
{
    // Nothing learned during a demonstration may survive it.
    remembered_ = mode_.onMadeUpData ? std::make_unique<Remembered>() : std::make_unique<Remembered>(Defaults::standard());
    run_ = std::make_unique<TidyRun>(pools_, *remembered_, support_);
    // Scripted runs never start a tour or a survey by themselves, nor remember one.
    const QStringList arguments = mode_.arguments;
    HomeScreen::scriptedRun = [arguments] { return DemoScript::isScripted(arguments); };
    TourOverlay::scriptRuns = [arguments] { return DemoScript::isRunning(arguments); };
    QuestionsSheet::setAsks(!arguments.contains(QStringLiteral("--demo")) || arguments.contains(QStringLiteral("--questions")));
    main_ = new MainWindow(*run_, mode_.arguments);
    // A demonstration shows a filled Trash of its own, never the person's.
    main_->trashFolder = mode_.trashFolder(support_);
    scans_ = std::make_unique<ScanQueue>(pools_.pool(WorkPools::Pool::scan),
        [tools = ScanLink::Tools {pools_, run_->readings(), run_->places(), support_}](const ScanLink::Request& request) {
            return ScanLink::reply(request, tools);
        });
    main_->makeDemoFolder = [places = &run_->places()] {
        DemoFolder::rememberPlaces(*places);
        return DemoFolder::makeTemporary();
    };
    // What takes room is counted for the Storage window, once it is asked for;
    // like that window, the overview lasts as long as the program.
    main_->storage = new StorageOverview(pools_, StorageOverview::Sources::live(support_), Clock::shared(), qApp);
    // The other computers are known from the last sync before it runs again;
    // a demonstration's never reach the person's other computers.
    sync_ = SyncWiring::make(support_, main_->storage, pools_, !mode_.onMadeUpData && !mode_.scripted, this);
    main_->sync = sync_;
    if (!sync_->others().empty() && main_->homeScreen())
        main_->homeScreen()->rebuildHome();
    MainMenu::install(*main_);
    status_ = new StatusItem(run_->journal(), this);
    status_->watching = [this] { return watcher_->watching(); };
    status_->openWindow = [this] { reopen(); };
    status_->refresh();
    settings_ = std::make_unique<AppSettings>(AppSettings::Parts {support_, remembered_->projects, pools_, *watcher_, *status_,
        mode_.arguments, DemoScript::isRunning(mode_.arguments)});
    main_->onOpenSettings = [this] { settings_->open(); };
    updater_ = AppUpdates::make(pools_.pool(WorkPools::Pool::cloud), [this] { return static_cast<QWidget*>(main_.data()); }, mode_.arguments);
    main_->onCheckForUpdates = [this] { updater_->check(true); };
    main_->hooksChanged();
    main_->showWindow();
}

void AppDelegate::openRequests(const QStringList& requests)
{
    if (requests.isEmpty()) {
        reopen();
        return;
    }
    for (const QString& request : requests) {
        if (OpenRequests::isLink(request))
            openLink(request);
        else
            openFile(request);
    }
}

bool AppDelegate::openFile(const QString& path)
{
    // Switch values (folders and files of the scripted runs) are not documents
    // to open; what follows "--open" is.
    const qsizetype opens = mode_.arguments.indexOf(QStringLiteral("--open"));
    const qsizetype at = mode_.arguments.indexOf(path);
    if (at >= 0 && (opens < 0 || at < opens))
        return false;
    const QString folder = QFileInfo(path).absoluteFilePath();
    if (!main_) {
        waiting_ = folder;
        return true;
    }
    openInMainWindow(folder);
    return true;
}

void AppDelegate::openLink(const QString& link)
{
    // Neither this process nor the launch that handed the link over is its sender.
    route(link, std::nullopt);
}

void AppDelegate::route(const QString& link, const LinkRouter::Sender& sender)
{
    // Only scheme and host: a sign-in return carries the account's token, a
    // pairing reply the sealed grant.
    const QUrl url(link);
    qCInfo(lcApp) << "link received" << url.scheme() << url.host() << (sender ? sender->pid() : 0);
    if (!main_) {
        waitingLinks_.emplace_back(link, sender);
        return;
    }
    LinkHooks::Services services;
    services.scans = scans_.get();
    services.sync = sync_;
    services.files.emplace(FileLink::Tools {pools_, run_->readings(), support_, run_->journal()});
    LinkRouter::route(link, sender, LinkHooks::make(main_, services));
}

void AppDelegate::reopen()
{
    if (!main_)
        return;
    main_->show();
    main_->raise();
    main_->activateWindow();
}

bool AppDelegate::shouldQuitAfterLastWindowClosed() const { return watcher_->watching().isEmpty(); }

void AppDelegate::willTerminate()
{
    VarnokPemberLink::report(VarnokPemberLink::State::idle);
    // Reading a big folder to its end could hold the quit for many minutes;
    // the files not read yet are read next time.
    if (run_)
        run_->stopReading();
    // Background work may still be reading files or writing the cache: let it
    // finish before the last write, so nothing is written after it.
    pools_.shutdown();
    if (!run_)
        return;
    if (const Outcome saved = run_->readings().save(); !saved)
        qCWarning(lcApp) << "the analysis cache was not saved at quit:" << saved.failure;
}

void AppDelegate::openInMainWindow(const QString& folder)
{
    qCInfo(lcApp) << "open requested" << folder;
    reopen();
    main_->open(folder);
}
