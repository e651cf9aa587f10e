/*
 * Asks the desktop's file manager over the session bus to show items, and judges from permissions
 * and suffix whether a path could start a program. The two functions share no state, and a true
 * answer from showItems means the request was queued, not that a window appeared.
 */
#include "platform/FileManager.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUrl>

namespace {

Q_LOGGING_CATEGORY(fileManagerLog, "com.varnok.tresk.file")

const QString service = QStringLiteral("org.freedesktop.FileManager1");

} // namespace

namespace FileManager {

bool showItems(const QStringList& paths)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || paths.isEmpty())
        return false;
    QDBusConnectionInterface* names = bus.interface();
    // An activatable name is enough: the bus starts its owner when the call arrives.
    if (!names || (!names->isServiceRegistered(service).value() && !names->activatableServiceNames().value().contains(service))) {
        qCInfo(fileManagerLog) << "no file manager on the session bus";
        return false;
    }
    QStringList uris;
    for (const QString& path : paths)
        uris << QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"), service,
        QStringLiteral("ShowItems"));
    call << uris << QString();
    return bus.send(call);
}

bool couldRun(const QString& path)
{
    const QFileInfo info(path);
    static const QStringList scripts {QStringLiteral("desktop"), QStringLiteral("sh"), QStringLiteral("bash"), QStringLiteral("zsh"),
        QStringLiteral("py"), QStringLiteral("pl"), QStringLiteral("rb"), QStringLiteral("command"), QStringLiteral("run"),
        QStringLiteral("bin"), QStringLiteral("appimage")};
    // Folders carry the execute bit too, hence isFile(). The suffix counts even without that bit
    // and in any case, so "Setup.SH" is caught.
    return (info.isFile() && info.isExecutable()) || scripts.contains(info.suffix().toLower());
}

} // namespace FileManager
