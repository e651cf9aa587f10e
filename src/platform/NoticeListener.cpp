/*
 * Subscribes to one D-Bus signal on the session bus and emits it again, arguments unchanged, as a
 * Qt signal; without a bus connection it stays silent.
 */
#include "platform/NoticeListener.h"

#include <QDBusConnection>

NoticeListener::NoticeListener(QObject* parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        bus.connect(QString(), QStringLiteral("/com/varnok"), QStringLiteral("com.varnok.Notifications"), QStringLiteral("Posted"), this,
            SLOT(onPosted(QString, QString)));
}

void NoticeListener::onPosted(const QString& name, const QString& payloadJson) { Q_EMIT posted(name, payloadJson); }
