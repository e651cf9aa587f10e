/*
 * Joins the account code to the rest of the program through hooks, callbacks and signal
 * connections, and keeps no state of its own. Sign-in links go out through a browser hook, the
 * run's signals become status reports, and the settings link gets callbacks that ask the account
 * anew at each call.
 */
#include "app/AccountWiring.h"

#include "planning/FolderWatcher.h"
#include "run/TidyRun.h"
#include "run/WorkPools.h"
#include "settings/AccountLink.h"
#include "suite/VarnokAccount.h"
#include "suite/VarnokPemberLink.h"
#include "suite/VarnokPemberSSO.h"

#include <QDesktopServices>
#include <QProcess>

namespace {

// The sign-in page is a web address of the configuration: only http and https
// are handed to the desktop.
void openInBrowser(const QUrl& link)
{
    if (link.scheme() != QLatin1String("https") && link.scheme() != QLatin1String("http"))
        return;
    // When Qt finds no way to open the address, xdg-open gets it fully encoded, as one argument
    // and without a shell.
    if (!QDesktopServices::openUrl(link))
        QProcess::startDetached(QStringLiteral("xdg-open"), {link.toString(QUrl::FullyEncoded)});
}

} // namespace

namespace AccountWiring {

void start(WorkPools& pools, bool scripted)
{
    // The pool and the browser hook are set for scripted runs too; only the steps after the return
    // are left out.
    VarnokPemberSSO::pool = &pools.pool(WorkPools::Pool::account);
    VarnokAccount::openLink = openInBrowser;
    if (scripted)
        return;
    if (const std::optional<QString> email = VarnokAccount::email(); email && !email->isEmpty())
        VarnokPemberLink::signedIn(*email);
    VarnokPemberSSO::start(VarnokPemberLink::appID, VarnokAccount::barHooks(), true);
}

void reportStatus(TidyRun& run, FolderWatcher& watcher)
{
    // Reads the watched folders at each call, not once. The watcher is held by reference, so it
    // must outlive the run's connections.
    const auto resting = [&watcher] {
        VarnokPemberLink::report(watcher.watching().isEmpty() ? VarnokPemberLink::State::idle : VarnokPemberLink::State::watching);
    };
    const auto working = [] { VarnokPemberLink::report(VarnokPemberLink::State::working); };
    QObject::connect(&run, &TidyRun::motionStarted, &run, working);
    QObject::connect(&run, &TidyRun::undoStarted, &run, working);
    QObject::connect(&run, &TidyRun::sortFinished, &run, resting);
    // A failed sort must report too, or the status would stay at working.
    QObject::connect(&run, &TidyRun::sortFailed, &run, resting);
    QObject::connect(&run, &TidyRun::undoFinished, &run, resting);
    resting();
}

void fill(AccountLink& link)
{
    link.isSignedIn = [] { return VarnokAccount::isSignedIn(); };
    link.email = [] { return VarnokAccount::email(); };
    link.signIn = [] { VarnokAccount::signIn(); };
    link.signOut = [] { VarnokAccount::signOut(); };
    // Queued, so the announcement runs from the event loop after the code that sent the change has
    // returned.
    QObject::connect(&VarnokAccount::notifier(), &VarnokAccount::Notifier::changed, &link, &AccountLink::announce, Qt::QueuedConnection);
}

} // namespace AccountWiring
