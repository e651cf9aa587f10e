/*
 * Asks the session bus whether a service name is registered; without a bus interface it answers
 * false.
 */
#include "platform/SessionBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace SessionBus {

bool isRunning(const QString& service)
{
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(service).value();
}

} // namespace SessionBus
