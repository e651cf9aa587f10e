#pragma once

#include <QStringList>
#include <functional>
#include <memory>

class QThreadPool;
class QWidget;
class Updater;

// The updater of this run: the installed copy it looks after, the maker's
// feed and key from the settings, its alerts over the main window, and the
// relaunch into the new copy.
namespace AppUpdates {

std::unique_ptr<Updater> make(QThreadPool& pool, std::function<QWidget*()> window, QStringList arguments);

// Whether this run looks for updates by itself: only the installed program
// does, never a development build, a test or a scripted run.
bool startsByItself(bool scripted);

} // namespace AppUpdates
