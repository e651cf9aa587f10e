#pragma once

#include "core/SupportFolder.h"
#include "settings/AccountLink.h"

#include <QStringList>
#include <memory>

class FolderWatcher;
class SettingsWindowController;
class StatusItem;
class WorkPools;

namespace KnownProjects {
class Store;
}

// The settings window as the app keeps it: made on first use with the app's
// own parts filled in (login item, watcher, tray, relaunch), then kept for the
// rest of the run; its account page follows the maker's account session.
class AppSettings {
public:
    struct Parts {
        SupportFolder support;
        KnownProjects::Store& projects;
        WorkPools& pools;
        FolderWatcher& watcher;
        StatusItem& status;
        QStringList arguments; // the run's switches
        bool demonstration = false;
    };

    explicit AppSettings(Parts parts);
    ~AppSettings();

    // Shows the window, making it first if needed.
    void open();
    SettingsWindowController* window() const { return window_.get(); }

private:
    Parts parts_;
    AccountLink account_;
    std::unique_ptr<SettingsWindowController> window_;
};
