/*
 * Turns incoming links into window actions, account calls and answers to sibling programs by
 * filling the router's set of callbacks. Window actions share one wrapper that logs and then calls
 * the window if it still exists. The scan and file callbacks build their consent hooks anew for
 * each link, and their replies leave through openReply. Scan, drive and file callbacks are set
 * only when their service was supplied, so make() has to be called again after one joins.
 */
#include "app/LinkHooks.h"

#include "sync/MacSync.h"

#include "mainwindow/MainWindow.h"
#include "panels/Toast.h"
#include "panels/VaultLock.h"
#include "run/WorkPools.h"
#include "sheets/FileConsent.h"
#include "sheets/ScanConsent.h"
#include "suite/DriveLink.h"
#include "suite/ScanQueue.h"
#include "suite/VarnokAccount.h"
#include "suite/VarnokPemberLink.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>

namespace {

Q_LOGGING_CATEGORY(lcLinkHooks, "com.varnok.tresk.links")

// The sibling's own link goes to whatever the desktop says handles its
// scheme; without a desktop session (no platform services) xdg-open is asked
// directly.
void openReply(const QUrl& reply)
{
    // Only the scheme and host are logged, which keeps the path and query of the reply out of the
    // log.
    qCInfo(lcLinkHooks) << "link: reply to" << reply.scheme() << reply.host();
    if (!QDesktopServices::openUrl(reply))
        QProcess::startDetached(QStringLiteral("xdg-open"), {reply.toString(QUrl::FullyEncoded)});
}

} // namespace

namespace LinkHooks {

LinkRouter::Hooks make(MainWindow* window, const Services& services)
{
    // A QPointer becomes null when the window is destroyed, so callbacks that outlive it find null
    // instead of a dangling pointer.
    const QPointer<MainWindow> main(window);
    // Each action is logged, so the program's own tests can see where a link went.
    const auto onMain = [main](const char* what, void (MainWindow::*action)()) {
        // The label is captured as a bare pointer, so callers must pass string literals or other
        // text that lives as long as the hook.
        return [main, what, action] {
            qCInfo(lcLinkHooks) << "link:" << what;
            if (main)
                (main.data()->*action)();
        };
    };
    LinkRouter::Hooks hooks;
    hooks.hasWindow = [main] { return !main.isNull(); };
    hooks.bringForward = onMain("window brought forward", &MainWindow::showWindow);
    hooks.openDownloads = onMain("open Downloads", &MainWindow::openDownloads);
    hooks.openDesktop = onMain("open Desktop", &MainWindow::openDesktop);
    hooks.confirmUndo = onMain("asks before undoing", &MainWindow::confirmUndo);
    // Written out instead of using onMain because onShowStorage is a callback that may be unset,
    // and calling an empty one would throw.
    hooks.showStorage = [main] {
        qCInfo(lcLinkHooks) << "link: show Storage";
        if (main && main->onShowStorage)
            main->onShowStorage();
    };
    hooks.cofra = [sync = QPointer<MacSync>(services.sync)](const QUrl& link, const LinkRouter::Sender& sender) {
        const bool handled = VaultLock::handle(link, sender);
        // Runs after the vault has handled the link, so a grant stored by that step is already
        // there. It runs whatever the result, and the router still gets the vault's own answer.
        if (sync)
            sync->startIfConnected();
        return handled;
    };
    hooks.signIn = [](const QUrl& link) { return VarnokAccount::handle(link); };
    hooks.email = [] { return VarnokAccount::email(); };
    hooks.publishSignedIn = [](const QString& email) { VarnokPemberLink::signedIn(email); };
    hooks.toast = [main](const QString& text, const QString& symbol) { Toast::show(text, symbol, main); };
    if (services.scans) {
        const QPointer<ScanQueue> queue(services.scans);
        hooks.scan = [main, queue](const QUrl& link, const LinkRouter::Sender& sender) {
            // The queue can be destroyed after the hooks were made; the link then counts as not
            // handled.
            if (!queue)
                return false;
            ScanLink::Hooks consent;
            // The question comes up over the main window, brought forward for it.
            consent.ask = [main](const ScanLink::Request& request, std::function<void(ScanLink::Answer)> done) {
                if (main)
                    main->showWindow();
                ScanConsent::ask(request, main, std::move(done));
            };
            consent.connect = ScanConsent::connect;
            consent.open = openReply;
            return ScanLink::handle(link, sender, consent, *queue);
        };
    }
    if (services.files) {
        // Copied out of the services because the callbacks run after make() has returned, when the
        // caller's object may be gone.
        const FileLink::Tools tools = *services.files;
        hooks.drive = [tools](const QUrl& link, const LinkRouter::Sender& sender) {
            return DriveLink::handle(link, sender, openReply, tools.pools.pool(WorkPools::Pool::cloud));
        };
        hooks.file = [main, tools](const QUrl& link, const LinkRouter::Sender& sender) {
            FileLink::Hooks answer;
            // The question comes up over the main window, brought forward for it.
            answer.ask = [main](const FileLink::Request&, const FileLink::Question& question, std::function<void(bool)> done) {
                if (main)
                    main->showWindow();
                FileConsent::ask(question, main, std::move(done));
            };
            answer.open = openReply;
            return FileLink::handle(link, sender, answer, tools);
        };
    }
    return hooks;
}

} // namespace LinkHooks
