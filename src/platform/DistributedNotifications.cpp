/*
 * Broadcasts a name and a text as one session-bus signal; the text is passed on unparsed, and the
 * caller never learns whether it was sent or received.
 */
#include "platform/DistributedNotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace DistributedNotifications {

void post(const QString& name, const QString& payloadJson)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/com/varnok"), QStringLiteral("com.varnok.Notifications"), QStringLiteral("Posted"));
    signal << name << payloadJson;
    bus.send(signal);
}

} // namespace DistributedNotifications
