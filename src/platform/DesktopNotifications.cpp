/*
 * Builds one Notify call for the desktop's notification service and queues it on the session bus.
 */
#include "platform/DesktopNotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace DesktopNotifications {

bool notify(const QString& appName, const QString& summary, const QString& body, const QString& icon, int timeoutMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("Notify"));
    // Transient: the notice is not kept in the desktop's notification list.
    QVariantMap hints {{QStringLiteral("transient"), true}};
    // The order and types must match Notify's signature; the 0 means a new notice that replaces
    // none, and the empty list offers no action buttons.
    call << appName << uint(0) << icon << summary << body << QStringList() << hints << timeoutMs;
    // True means queued for sending, not shown.
    return bus.send(call);
}

} // namespace DesktopNotifications
