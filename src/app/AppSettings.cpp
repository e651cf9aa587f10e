/*
 * Builds the settings window from callbacks and stores on the first open() and shows that same
 * window on later calls.
 */
#include "app/AppSettings.h"

#include "app/AccountWiring.h"
#include "app/Relaunch.h"
#include "mainwindow/LoginItem.h"
#include "mainwindow/StatusItem.h"
#include "planning/FolderWatcher.h"
#include "run/WorkPools.h"
#include "settings/SettingsWindowController.h"

#include <QCoreApplication>

AppSettings::AppSettings(Parts parts)
    : parts_(std::move(parts))
{
    AccountWiring::fill(account_);
}

// Defined here because the header only forward-declares SettingsWindowController, and the
// unique_ptr needs the full type to delete it.
AppSettings::~AppSettings() = default;

void AppSettings::open()
{
    if (!window_) {
        SettingsHooks hooks;
        hooks.arguments = parts_.arguments;
        hooks.isDemonstration = [demonstration = parts_.demonstration] { return demonstration; };
        hooks.opensAtLogin = [] { return LoginItem::opensAtLogin(); };
        hooks.setOpensAtLogin = [](bool on) { LoginItem::setOpensAtLogin(on); };
        hooks.relaunch = [] { Relaunch::now(QCoreApplication::arguments()); };
        // The reference member yields the address of the watcher itself, so the watcher must
        // outlive the window that holds this callback. The same goes for the tray item below.
        hooks.watch = [watcher = &parts_.watcher](const QStringList& folders) { watcher->start(folders); };
        hooks.refreshTray = [status = &parts_.status] { status->refresh(); };
        window_ = std::make_unique<SettingsWindowController>(
            SettingsWindowController::Stores {parts_.support, parts_.projects, parts_.pools.pool(WorkPools::Pool::moves),
                parts_.pools.pool(WorkPools::Pool::housekeeping)},
            account_, std::move(hooks));
    }
    window_->showWindow();
}
