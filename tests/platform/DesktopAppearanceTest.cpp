// The desktop portal is stood in for by a small service on a private session
// bus started for this test.
#include "platform/DesktopAppearance.h"
#include "platform/DesktopNotifications.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// The Settings interface of org.freedesktop.portal.Desktop with two values.
class FakeSettings : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Must stay an unsigned int, since QtDBus derives the wire type from it. The test expects 1 to
    // be read as dark and 2 as light.
    uint scheme = 1;
    bool animations = false;

public Q_SLOTS:
    // The slot's name and parameter types become the D-Bus method that callers look up, so
    // changing either makes the call fail.
    QDBusVariant Read(const QString& group, const QString& key)
    {
        // The older Read wraps the value twice.
        if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(animations)));
    }
};

// org.freedesktop.Notifications, keeping what it was asked to show.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList shown;
    int timeout = 0;

public Q_SLOTS:
    // The eight parameters follow the argument types of the Notifications interface, because
    // QtDBus picks a slot by its signature. The id returned is the number of notices so far: 1 for
    // the first, and never the 0 that the interface rules out.
    uint Notify(const QString& app, uint, const QString&, const QString& summary, const QString&, const QStringList&,
        const QVariantMap&, int expire)
    {
        shown << app + QStringLiteral(": ") + summary;
        timeout = expire;
        return uint(shown.size());
    }
};

// One private session bus for the whole program: a process keeps the session
// bus it first connected to.
struct PrivateBus {
    // Started by the first test that asks and stopped when the program's static objects are
    // destroyed, so the tests share one daemon in whichever order they run.
    static PrivateBus& shared()
    {
        static PrivateBus bus;
        return bus;
    }
    // The address stays empty if the daemon can't start or prints nothing within 3 seconds, and
    // the tests take that as the sign to skip. The environment variable has to be set before
    // anything in the process opens the session bus, as a later change would not move that
    // connection.
    PrivateBus()
    {
        daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                        QStringLiteral("--print-address")});
        if (!daemon.waitForStarted(3000) || !daemon.waitForReadyRead(3000))
            return;
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    }
    ~PrivateBus()
    {
        // --nofork keeps the daemon in the process that QProcess started, so the kill reaches it.
        daemon.kill();
        daemon.waitForFinished(3000);
    }
    QProcess daemon;
    QString address;
};

// Turns the event loop until the condition holds or 5 seconds have passed. The condition is asked
// once more at the end, so a change made by the last events still counts.
bool waitFor(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace

TEST(DesktopAppearance, ReadsThePortalAndFollowsItsChanges)
{
    PrivateBus& bus = PrivateBus::shared();
    if (bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon could not start";

    // The portal answers from its own thread, so the program's blocking reads get replies.
    QThread portalThread;
    portalThread.start();
    auto* settings = new FakeSettings;
    // Calls from the bus are run in the thread the object belongs to. Left on the test's thread,
    // Read could not run while that same thread is blocked waiting for its answer.
    settings->moveToThread(&portalThread);
    QDBusConnection portal = QDBusConnection::connectToBus(bus.address, QStringLiteral("portal"));
    ASSERT_TRUE(portal.isConnected());
    // The object goes up before the service name, so whoever sees the name also finds something
    // that answers.
    ASSERT_TRUE(portal.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), settings,
        QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(portal.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    // Has to come after the portal owns its name, as the three expectations below rest on the
    // values it serves.
    DesktopAppearance::reload();
    EXPECT_EQ(DesktopAppearance::colorScheme(), DesktopAppearance::Scheme::dark);
    EXPECT_EQ(DesktopAppearance::animationsEnabled(), false);
    EXPECT_TRUE(DesktopAppearance::prefersDark());

    int changes = 0;
    QObject context;
    DesktopAppearance::watch(&context, [&] { ++changes; });
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
    // The signal wraps its value once, unlike Read. FakeSettings still holds 1, so light can come
    // only from the value sent here, and not from asking the portal again.
    signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
           << QVariant::fromValue(QDBusVariant(uint(2)));
    ASSERT_TRUE(portal.send(signal));
    ASSERT_TRUE(waitFor([&] { return changes == 1; }));
    EXPECT_EQ(DesktopAppearance::colorScheme(), DesktopAppearance::Scheme::light);
    EXPECT_FALSE(DesktopAppearance::prefersDark());

    portal.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    // The thread must have ended before settings is deleted, because the object belongs to it and
    // could otherwise be destroyed in the middle of a call.
    portalThread.quit();
    portalThread.wait();
    delete settings;
}

TEST(DesktopNotifications, SendsTheNoticeToTheDesktop)
{
    PrivateBus& bus = PrivateBus::shared();
    if (bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon could not start";
    QDBusConnection desktop = QDBusConnection::connectToBus(bus.address, QStringLiteral("desktop"));
    ASSERT_TRUE(desktop.isConnected());
    FakeNotifications notifications;
    // This object stays on the test's thread, so Notify needs that thread to process events, which
    // waitFor does below.
    ASSERT_TRUE(desktop.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &notifications,
        QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(desktop.registerService(QStringLiteral("org.freedesktop.Notifications")));
    ASSERT_TRUE(DesktopNotifications::notify(QStringLiteral("Varnok Dossa"), QStringLiteral("Moved 3 files"), QString(),
        QStringLiteral("emblem-ok-symbolic"), 2580));
    ASSERT_TRUE(waitFor([&] { return !notifications.shown.isEmpty(); }));
    EXPECT_EQ(notifications.shown, QStringList {QStringLiteral("Varnok Dossa: Moved 3 files")});
    EXPECT_EQ(notifications.timeout, 2580);
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
}

#include "DesktopAppearanceTest.moc"
