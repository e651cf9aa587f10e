/*
 * Wires the main window to the windows and sheets around it by filling callbacks, then carries
 * what happens there back into the window. The hooks filled at installation lead to the other
 * functions here. Callbacks that reach the window hold it through a QPointer and test it when they
 * run, because they are stored in other objects or called later. Worker pools and the journal come
 * from the window's run, so activity, Trash and the window itself work on the same record of
 * moves.
 */
#include "mainwindow/SideWindows.h"

#include "cloud/SignIn.h"
#include "core/Clock.h"
#include "core/EventHub.h"
#include "core/L.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/Tours.h"
#include "moves/Batch.h"
#include "moves/Mover.h"
#include "moves/Savings.h"
#include "moves/TrashReader.h"
#include "panels/ActivityWindow.h"
#include "design/VKRoom.h"
#include "panels/DriveBrowser.h"
#include "panels/HomeScreen.h"
#include "panels/StorageWindow.h"
#include "panels/Toast.h"
#include "panels/SyncedMacs.h"
#include "planning/HomeFolders.h"
#include "run/WorkPools.h"
#include "sheets/TrashSheet.h"
#include "sync/MacSync.h"

#include <QPointer>
#include <cmath>
#include <memory>

namespace SideWindows {

// Needs a window that already has its tours and its home screen, since both are used here without
// a test.
void install(MainWindow& window)
{
    const QPointer<MainWindow> self(&window);
    Tours* tours = window.tours();
    // A hook that already holds an action keeps it, so a caller can put its own in place before
    // installing.
    if (!window.onShowActivity)
        window.onShowActivity = [self] {
            if (self)
                showActivity(*self);
        };
    if (!window.onShowStorage)
        window.onShowStorage = [self] {
            if (self)
                showStorage(*self);
        };
    if (!window.onStartTour)
        window.onStartTour = [tours] { tours->startTour(); };
    if (!window.onShowGuide)
        window.onShowGuide = [tours] { tours->showGuide(); };
    // Comes after the four assignments, so the window reacts to the finished set of hooks.
    window.hooksChanged();

    HomeScreen::Hooks hooks;
    hooks.open = [self](const QString& folder) {
        if (self)
            self->open(folder);
    };
    hooks.openDemo = [self] {
        if (self)
            self->openDemo();
    };
    hooks.reviewTrash = [self] {
        if (self)
            reviewTrash(*self);
    };
    hooks.signIn = [self](const CloudProvider& provider) {
        if (self)
            signIn(*self, provider);
    };
    hooks.showStorage = [self] {
        if (self)
            showStorage(*self);
    };
    hooks.otherMacs = [self] {
        QStringList names;
        // Without a window or a sync object the list simply stays empty.
        if (self && self->sync)
            for (const MacSummary& mac : self->sync->others())
                names << mac.name;
        return names;
    };
    hooks.startTour = [tours] { tours->startTour(); };
    // Asked anew at each call: the window must still exist and be visible, with no folder open and
    // no tour sheet up.
    hooks.mayStartTour = [self, tours] { return self && !self->run().folder() && !tours->hasSheet() && self->isVisible(); };
    window.homeScreen()->setHooks(std::move(hooks));

    // The guide waits for the questions a fresh plan may ask first.
    QObject::connect(&window.run(), &TidyRun::phaseChanged, tours, [tours](TidyRun::Phase phase) {
        if (phase == TidyRun::Phase::ready)
            Clock::shared().after(0, tours, [tours] { tours->guideFirstVisit(false); });
    });
}

void showActivity(MainWindow& window)
{
    ActivityWindow& activity = ActivityWindow::shared(window.run().pools().pool(WorkPools::Pool::moves), window.run().journal());
    const QPointer<MainWindow> self(&window);
    // Set again on each showing, so put-backs in the shared activity window are reported to the
    // main window that showed it last.
    activity.onPutBack = [self](const Batch& batch) {
        if (self)
            putBack(*self, batch);
    };
    activity.present();
    VKRoom::keep(&activity, VKRoom::ownID);
}

void showStorage(MainWindow& window)
{
    // Without a storage object there is nothing to show, and the request ends silently.
    if (!window.storage)
        return;
    StorageWindow& storage = StorageWindow::shared(*window.storage);
    const QPointer<MainWindow> self(&window);
    // This function runs at each opening, and a second connect would call macsChanged twice for
    // one change. The property on the Storage window marks the join as done. It is set only when a
    // sync object exists, so an opening without one leaves the join to a later opening.
    if (window.sync && !storage.property("syncJoined").toBool()) {
        storage.setProperty("syncJoined", true);
        storage.setOtherMacs(SyncedMacs::of(window.sync));
        QObject::connect(window.sync, QOverload<>::of(&MacSync::changed), &storage, &StorageWindow::macsChanged);
    }
    storage.onTidy = [self](const QString& folder) {
        if (!self)
            return;
        // The main window may be hidden or behind the Storage window, so it is brought forward
        // before the folder opens in it.
        self->show();
        self->raise();
        self->activateWindow();
        self->open(folder);
    };
    storage.onConnect = [self](QWidget* anchor) {
        if (self && self->homeScreen())
            self->homeScreen()->connectAccount(anchor);
    };
    storage.onSignIn = [self](const CloudProvider& provider) {
        if (self)
            signIn(*self, provider);
    };
    storage.onSignedOut = [self] {
        // With a folder open the home screen is left as it is.
        if (self && !self->run().folder() && self->homeScreen())
            self->homeScreen()->rebuildHome();
    };
    QThreadPool& cloud = window.run().pools().pool(WorkPools::Pool::cloud);
    storage.openBrowser = [&cloud](const RemoteAccount& account, QWidget* over) -> QWidget* {
        auto* browser = new DriveBrowser(account, cloud, over);
        // The sheet goes when it ends; the Storage window's pointer to it turns null.
        browser->setAttribute(Qt::WA_DeleteOnClose);
        // If the widget underneath is not a StorageWindow, the cast gives null and tidying from
        // the browser does nothing. Going through the host's onTidy at the moment of the call uses
        // whichever action is set there then.
        const QPointer<StorageWindow> host(qobject_cast<StorageWindow*>(over));
        browser->onTidy = [host](const QString& folder) {
            if (host && host->onTidy)
                host->onTidy(folder);
        };
        browser->open();
        return browser;
    };
    storage.present();
}

void putBack(MainWindow& window, const Batch& batch)
{
    TidyRun& run = window.run();
    if (!run.folder())
        return;
    const QString open = *run.folder();
    // The batch matters only if one folder lies within the other. With /a/b open, a batch rooted
    // at /a or at /a/b/c passes, while one rooted at /x is ignored.
    if (!Mover::isInside(batch.root, open) && !Mover::isInside(open, batch.root))
        return;
    // Only a settled folder is opened again; while it is being read, planned, sorted or undone,
    // the put-back leaves it alone.
    if (run.phase() == TidyRun::Phase::ready || run.phase() == TidyRun::Phase::sorted)
        window.open(open);
}

QString emptiedWords(qint64 bytes)
{
    // The sign picks the sentence and is then dropped: -5000 gives the "Emptied" words with the
    // size of 5000 bytes. Zero counts as freed.
    if (bytes < 0)
        return L::t(QStringLiteral("Emptied %1. It's kept safe for %2 days; Activity can put it back."),
            QStringLiteral("أُفرغت %1. تُحفظ بأمان لمدة %2 أيام؛ ويمكن للنشاط إعادتها."))
            .arg(Savings::bytes(-bytes), L::n(qint64(TrashReader::keepDays)));
    return L::t(QStringLiteral("Freed %1 for good."), QStringLiteral("حُرّرت %1 نهائيًا.")).arg(Savings::bytes(bytes));
}

void reviewTrash(MainWindow& window)
{
    const QPointer<MainWindow> self(&window);
    TrashSheet::open(&window, [self](qint64 bytes) {
        // The sheet reports back later, when the window may be gone; then there is neither a toast
        // nor a home screen to update.
        if (!self)
            return;
        Toast::show(emptiedWords(bytes), QStringLiteral("sparkles"), self);
        if (HomeScreen* home = self->homeScreen())
            home->rebuildHome();
    }, window.run().pools().pool(WorkPools::Pool::housekeeping), window.run().journal(), window.trashFolder);
}

namespace {

void signedIn(MainWindow& window, const SignIn::Result& result)
{
    // Done for both outcomes, since the person was sent to the browser and the toast appears over
    // this window.
    window.showWindow();
    if (const auto* error = std::get_if<CloudError>(&result)) {
        Toast::warn(error->description, &window);
        return;
    }
    const RemoteAccount& account = std::get<RemoteAccount>(result);
    // The drive is chosen before the signal, the rebuild and the scan, so that all three come
    // after the library has taken it in.
    FolderLibrary::choose(account.root(), true);
    Toast::show(connectedWords(account), QStringLiteral("checkmark.circle.fill"), &window);
    Q_EMIT EventHub::shared().drivesChanged();
    if (HomeScreen* home = window.homeScreen()) {
        home->rebuildHome();
        // Until setup is done the home screen is only rebuilt, and no scan starts.
        if (FolderLibrary::setupDone())
            home->scanFolders();
    }
}

} // namespace

QString signInWords(const CloudProvider& provider)
{
    return L::t(QStringLiteral("Sign in to %1 in your browser, then come back here."), QStringLiteral("سجّل الدخول إلى %1 في متصفحك، ثم عد إلى هنا."))
        .arg(provider.name());
}

QString connectedWords(const RemoteAccount& account)
{
    // One arg call fills both places in a single pass. With two chained calls, an account name
    // containing "%1" would have the label put inside it.
    return L::t(QStringLiteral("Connected %1 (%2). Nothing is downloaded."), QStringLiteral("رُبط %1 (%2). لا يُنزَّل شيء."))
        .arg(account.name(), L::name(account.label));
}

void signIn(MainWindow& window, const CloudProvider& provider)
{
    const QPointer<MainWindow> self(&window);
    // A port that will not open ends the sign-in before `begin` returns: its
    // warning then stays, instead of the words asking for the browser.
    const auto over = std::make_shared<bool>(false);
    // The flag is shared with the result callback, which can run long after this function has
    // returned, when a plain local would no longer exist. It is raised before the window is
    // tested, so it records the end of the sign-in even without a window.
    SignIn::begin(
        provider, [](const QUrl& url) { SignIn::openInBrowser(url); },
        [self, over](const SignIn::Result& result) {
            *over = true;
            if (self)
                signedIn(*self, result);
        },
        window.run().pools().pool(WorkPools::Pool::cloud));
    if (!*over)
        Toast::show(signInWords(provider), provider.symbol(), &window);
}

} // namespace SideWindows
