#pragma once

#include <QString>

// Short notices shown by the desktop (org.freedesktop.Notifications) when the
// program has no window on screen to show them in.
namespace DesktopNotifications {

// Sends the notice without waiting; false when no session bus is reachable.
bool notify(const QString& appName, const QString& summary, const QString& body, const QString& icon,
    int timeoutMs);

} // namespace DesktopNotifications
