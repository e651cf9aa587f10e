#include "platform/SessionBus.h"

#include <QDBusMessage>
#include <QUrl>

#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace SessionBus {

bool isRunning(const QString& service)
{
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(service).value();
}

} // namespace SessionBus

bool SessionBus::showItems(const QStringList& paths)
{
    QStringList uris;
    for (const QString& path : paths)
        uris << QUrl::fromLocalFile(path).toString();
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    // A short wait: the window must not hang on a bus without a file manager.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    return reply.type() == QDBusMessage::ReplyMessage;
}
