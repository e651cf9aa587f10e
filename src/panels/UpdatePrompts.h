#pragma once

#include "suite/Updater.h"

#include <QString>
#include <functional>

class QDialog;
class QMessageBox;
class QWidget;

// What the person sees of the updater: its alerts over the main window and
// the small "Updating…" window while an install runs. Every answer goes back
// to the updater; the alerts open without blocking anything.
namespace UpdatePrompts {

// What the alerts say about the running copy.
struct About {
    QString appName;
    QString currentVersion;
    QString currentBuild;
};

// Fills the updater's hooks; `window` gives the window the alerts belong to
// (none: they stand alone). The program's state follows the application's.
void attach(Updater& updater, const About& about, std::function<QWidget*()> window);

// Each shows itself and returns what it showed, for the hooks and for tests.
QMessageBox* offer(Updater& updater, const VarnokUpdate::Feed& feed, const About& about, QWidget* window);
QMessageBox* notice(Updater::Notice notice, const About& about, QWidget* window);
QMessageBox* failure(const UpdateInstall::Outcome& outcome, QWidget* window);
QDialog* progress(const QString& appName, QWidget* window);

} // namespace UpdatePrompts
