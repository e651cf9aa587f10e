#pragma once

#include <QString>
#include <QStringList>

// The desktop's file manager and what may be opened without running anything.
namespace FileManager {

// Asks the file manager on the session bus to show these items selected in
// their folders. False when none answers there (no bus, or no file manager
// that speaks org.freedesktop.FileManager1).
bool showItems(const QStringList& paths);

// True for a file that would run rather than open: executable, a launcher
// (.desktop) or a script. Such files are shown in their folder instead.
bool couldRun(const QString& path);

} // namespace FileManager
