#include "app/LinkHooks.h"

#include "mainwindow/MainWindow.h"
#include "panels/Toast.h"
#include "panels/VaultLock.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QPointer>

namespace {

Q_LOGGING_CATEGORY(lcLinkHooks, "com.varnok.tresk.links")

} // namespace

namespace LinkHooks {

LinkRouter::Hooks make(MainWindow* window)
{
    const QPointer<MainWindow> main(window);
    // Each action is logged, so the program's own tests can see where a link went.
    const auto onMain = [main](const char* what, void (MainWindow::*action)()) {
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
    hooks.showStorage = [main] {
        qCInfo(lcLinkHooks) << "link: show Storage";
        if (main && main->onShowStorage)
            main->onShowStorage();
    };
    hooks.cofra = [](const QUrl& link, const LinkRouter::Sender& sender) { return VaultLock::handle(link, sender); };
    hooks.toast = [main](const QString& text, const QString& symbol) { Toast::show(text, symbol, main); };
    return hooks;
}

} // namespace LinkHooks
