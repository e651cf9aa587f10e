#pragma once

#include <QString>
#include <QStringList>

// Questions about the D-Bus session bus.
namespace SessionBus {

// True while a program owns `service` on the session bus; false without a bus.
bool isRunning(const QString& service);

// Asks the file manager to show and select `paths`
// (org.freedesktop.FileManager1.ShowItems); false when no file manager answered.
bool showItems(const QStringList& paths);

} // namespace SessionBus
