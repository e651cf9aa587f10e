/*
 * Tries three sources in turn, the bus service, the machine-info file and the plain host name, and
 * takes the first that isn't empty. Each source reports failure as an empty string, which is what
 * moves the search on.
 */
#include "platform/ComputerName.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QSysInfo>
#include <mutex>

namespace {

QString fromHostnamed()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return {};
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.hostname1"),
        QStringLiteral("/org/freedesktop/hostname1"), QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    ask << QStringLiteral("org.freedesktop.hostname1") << QStringLiteral("PrettyHostname");
    // A machine without hostnamed must not hold the window up.
    const QDBusMessage reply = bus.call(ask, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Properties.Get wraps its answer in a variant, which has to be opened before the text can be
    // read.
    return reply.arguments().first().value<QDBusVariant>().variant().toString().trimmed();
}

QString fromMachineInfo()
{
    QFile file(QStringLiteral("/etc/machine-info"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ComputerName::prettyFromMachineInfo(file.read(64 * 1024));
}

QString lookUp()
{
    QString name = fromHostnamed();
    if (name.isEmpty())
        name = fromMachineInfo();
    if (name.isEmpty())
        name = QSysInfo::machineHostName().trimmed();
    return name;
}

} // namespace

namespace ComputerName {

QString current()
{
    static std::once_flag once;
    static QString name;
    // Threads that ask at the same time wait for the one lookup. An empty answer is kept too and
    // not asked for again.
    std::call_once(once, [] { name = lookUp(); });
    return name;
}

QString prettyFromMachineInfo(const QByteArray& text)
{
    // The first matching line decides, even if its value is empty.
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (!line.startsWith("PRETTY_HOSTNAME="))
            continue;
        QByteArray value = line.mid(int(qstrlen("PRETTY_HOSTNAME=")));
        // Quotes are removed only as a matching pair; at least two characters are needed, so a
        // lone quote stays.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        value.replace("\\\"", "\"").replace("\\\\", "\\");
        return QString::fromUtf8(value).trimmed();
    }
    return {};
}

} // namespace ComputerName
