/*
 * Subscribes to logind's sleep signal at construction and passes on just the waking half as
 * woke().
 */
#include "platform/WakeWatch.h"

#include <QDBusConnection>

WakeWatch::WakeWatch(QObject* parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected())
        bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this, SLOT(onPrepareForSleep(bool)));
}

void WakeWatch::onPrepareForSleep(bool sleeping)
{
    // The argument is true before sleep and false after it.
    if (!sleeping)
        Q_EMIT woke();
}
