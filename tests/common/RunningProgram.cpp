/*
 * Drives two kinds of child process for tests, both started in the environment of a ProgramHome:
 * the built program and a sibling that hands links to it. Readiness is polled with waitFor(), from
 * the owner of a D-Bus name for the program and from lines on standard output for the sibling.
 */
#include "common/RunningProgram.h"

#include "common/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace TestSupport {

// Keeps a reference to `home`, so the home must outlive this object.
RunningProgram::RunningProgram(const ProgramHome& home)
    : home_(home)
{
    process_.setProcessEnvironment(home.env);
    process_.setProcessChannelMode(QProcess::MergedChannels);
}

RunningProgram::~RunningProgram()
{
    process_.kill();
    process_.waitForFinished(10000);
}

QString RunningProgram::executable() { return qEnvironmentVariable("VARNOK_BUILD_DIR") + QStringLiteral("/varnok-dossa"); }

bool RunningProgram::start(const QStringList& arguments)
{
    process_.start(executable(), arguments);
    return waitFor([&] {
        log_ += process_.readAll();
        // A process that has ended stops the wait early; the state check after the wait then makes
        // start() return false.
        return servesLinks(home_) || process_.state() == QProcess::NotRunning;
    }, 60000)
        && process_.state() == QProcess::Running;
}

QByteArray RunningProgram::log()
{
    log_ += process_.readAll();
    return log_;
}

bool RunningProgram::servesLinks(const ProgramHome& home)
{
    // Qt keeps bus connections by name, so the home's address gives each home its own.
    const QString connection = QStringLiteral("serves-links-%1").arg(quintptr(&home));
    bool owned = false;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(home.env.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")), connection);
        owned = bus.interface() && bus.interface()->isServiceRegistered(QStringLiteral("com.varnok.Tresk")).value();
    }
    // The inner block has already dropped its QDBusConnection; Qt closes a connection only once no
    // object refers to it.
    QDBusConnection::disconnectFromBus(connection);
    return owned;
}

SiblingCaller::SiblingCaller(const ProgramHome& home, const QString& executable, const QStringList& links)
    : links_(links.size())
{
    process_.setProcessEnvironment(home.env);
    process_.start(executable, links);
}

SiblingCaller::~SiblingCaller()
{
    process_.kill();
    process_.waitForFinished(10000);
}

bool SiblingCaller::delivered()
{
    waitFor([&] {
        output_ += process_.readAllStandardOutput();
        // One line is awaited per link. With three links, two "sent" lines and one other line end
        // the wait, but the count of 2 gives false.
        return output_.count('\n') >= links_ || process_.state() == QProcess::NotRunning;
    }, 60000);
    return output_.count("sent\n") == links_;
}

void SiblingCaller::finish()
{
    // Closes the sibling's standard input and gives it ten seconds to end; the destructor kills it
    // if it still runs.
    process_.closeWriteChannel();
    process_.waitForFinished(10000);
}

} // namespace TestSupport
