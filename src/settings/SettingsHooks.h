#pragma once

#include "reading/SmartNamer.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

// What the settings window asks of the parts of the program above it, filled
// by the app. A hook left empty does nothing (or answers "no"); the three
// dialogs and the Downloads folder have working defaults that tests replace.
struct SettingsHooks {
    // The run's switches ("--light", "--dark" decide the look for one run).
    QStringList arguments;
    // A demonstration shows no one signed in and leaves the account alone.
    std::function<bool()> isDemonstration;
    std::function<bool()> opensAtLogin;
    std::function<void(bool on)> setOpensAtLogin;
    // Starts the program again in the new language (waiting for a batch first).
    std::function<void()> relaunch;
    // The watcher watches exactly these folders from now on.
    std::function<void(const QStringList& folders)> watch;
    // Shows, rebuilds or removes the tray icon after the watched list changed.
    std::function<void()> refreshTray;

    // Whether the local language model can name folders; asked on a worker,
    // as it may wait on the model's server. Default: the configured model.
    std::function<SmartNamer::Availability()> modelAvailability;
    // The folder picker ("Watch"); none when cancelled. Default: the desktop's.
    std::function<std::optional<QString>(QWidget* over)> chooseFolder;
    // A plain alert with one OK button. Default: a message box.
    std::function<void(QWidget* over, const QString& title, const QString& message)> alert;
    // The person's Downloads folder. Default: the XDG one.
    std::function<QString()> downloads;
};
