#include "app/Relaunch.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QThread>
#include <QTimer>

namespace Relaunch {

namespace {
std::function<bool()>& busyCheck()
{
    static std::function<bool()> check;
    return check;
}
} // namespace

void setBusyCheck(std::function<bool()> busy) { busyCheck() = std::move(busy); }

void now(const QStringList& commandLine)
{
    QStringList arguments = commandLine;
    if (!arguments.isEmpty())
        arguments.removeFirst();
    into(QCoreApplication::applicationFilePath(), arguments);
}

void into(const QString& program, const QStringList& arguments)
{
    if (busyCheck() && busyCheck()()) {
        QTimer::singleShot(500, [program, arguments] { into(program, arguments); });
        return;
    }
    // Our own executable, never through a shell; the new process waits for this
    // one to end so that the two never hold the single-instance socket at once.
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VARNOK_WAIT_FOR_PID"), QString::number(QCoreApplication::applicationPid()));
    process.setProcessEnvironment(environment);
    process.startDetached(); // a failure still quits: the user opens the program again
    QCoreApplication::quit();
}

void waitForPredecessor()
{
    const qint64 pid = qEnvironmentVariableIntValue("VARNOK_WAIT_FOR_PID");
    qunsetenv("VARNOK_WAIT_FOR_PID");
    if (pid <= 0)
        return;
    for (int tries = 0; tries < 100 && QDir(QStringLiteral("/proc/%1").arg(pid)).exists(); ++tries)
        QThread::msleep(100);
}

} // namespace Relaunch
