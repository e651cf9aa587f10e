#pragma once

#include <QString>

// Questions about the D-Bus session bus.
namespace SessionBus {

// True while a program owns `service` on the session bus; false without a bus.
bool isRunning(const QString& service);

} // namespace SessionBus
