/*
 * Starts a dbus-daemon as a child process and reads its address from the first line it prints. The
 * address stays empty if the daemon does not start, which is what isRunning reports.
 */
#include "common/PrivateBus.h"

namespace TestSupport {

PrivateBus::PrivateBus()
{
    // Without --nofork the daemon could leave this process, and the destructor's kill would miss
    // it.
    daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!daemon_.waitForStarted(10000))
        return;
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(10000)) {
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateBus::~PrivateBus()
{
    daemon_.kill();
    daemon_.waitForFinished(5000);
}

QProcessEnvironment PrivateBus::environment(QProcessEnvironment environment) const
{
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    return environment;
}

} // namespace TestSupport
