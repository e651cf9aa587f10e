#include "common/SecretService.h"

#include "common/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <csignal>

namespace TestSupport {

namespace {

const QString secretsName = QStringLiteral("org.freedesktop.secrets");

// Not a child of this process: it is gone once its /proc entry is, or only
// its exit status waits there to be collected.
bool hasEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z";
}

} // namespace

SecretService::SecretService(const QProcessEnvironment& env)
{
    // The launcher returns once the daemon serves the bus; the daemon itself
    // leaves the launcher behind, so its id is asked of the bus.
    QProcess launcher;
    launcher.setProcessEnvironment(env);
    launcher.start(QStringLiteral("gnome-keyring-daemon"),
        {QStringLiteral("--daemonize"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!launcher.waitForStarted(10000)) {
        failure_ = QStringLiteral("gnome-keyring-daemon could not be started: ") + launcher.errorString();
        return;
    }
    launcher.write("test-password");
    launcher.closeWriteChannel();
    if (!launcher.waitForFinished(30000) || launcher.exitCode() != 0) {
        failure_ = QStringLiteral("gnome-keyring-daemon did not start: ") + QString::fromUtf8(launcher.readAllStandardError());
        return;
    }
    const QString connection = QStringLiteral("secret-service-%1").arg(quintptr(this));
    {
        QDBusConnection bus = QDBusConnection::connectToBus(env.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")), connection);
        const bool served = waitFor([&] { return bus.interface() && bus.interface()->isServiceRegistered(secretsName).value(); }, 20000);
        if (served)
            pid_ = bus.interface()->servicePid(secretsName).value();
        else
            failure_ = QStringLiteral("no program took the name ") + secretsName;
    }
    QDBusConnection::disconnectFromBus(connection);
}

SecretService::~SecretService()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_t(pid_), SIGTERM);
    QElapsedTimer timer;
    timer.start();
    while (!hasEnded(pid_) && timer.elapsed() < 5000)
        QThread::msleep(20);
}

} // namespace TestSupport
