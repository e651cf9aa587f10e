/*
 * Exercises KeychainItems against two stores. The first tests run in this process on the memory
 * store, while the last one checks the real keyring. For that, it starts this same program again
 * under a private session bus, and an environment variable selects realKeyring as the child's
 * work. The child prints what failed to stderr and gives a numeric code; the parent expects exit
 * code 0. The stores differ on one point that both halves pin down: the prefix separates items in
 * memory, but not in the real keyring.
 */
#include "common/ChildMode.h"
#include "core/KeychainItems.h"
#include "core/MemoryKeychain.h"
#include "platform/Keyring.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace {

TEST(KeychainItems, TestsUseTheMemoryStore)
{
    // The tests below store and remove items freely, so they rely on this being true in the
    // ordinary test process.
    EXPECT_TRUE(MemoryKeychain::isActive());
}

TEST(KeychainItems, SetReadAndRemove)
{
    // The in-memory tests take different prefixes because none of them clears the store, and an
    // item left by one must not show up in another.
    const KeychainItems items {QStringLiteral("com.varnok.tresk.tests-keychain"), QStringLiteral("t1.")};
    struct Step {
        const char* what;
        std::function<void()> act;
        // No value means the item is absent, which differs from an item holding empty bytes.
        // Storing empty data has to give the former.
        std::optional<QByteArray> expected;
    };
    const QString account = QStringLiteral("someone");
    // The steps share one account and run in this order, each starting from what the one before
    // left: the second set finds "first" already stored and must replace it. The lambdas hold
    // items and account by reference, so both have to outlive this vector.
    const std::vector<Step> steps {
        {"nothing yet", [] {}, std::nullopt},
        {"set bytes", [&] { items.set(account, QByteArray("first")); }, QByteArray("first")},
        {"set again keeps one item, the second value", [&] { items.set(account, QByteArray("second")); }, QByteArray("second")},
        {"empty bytes delete", [&] { items.set(account, QByteArray()); }, std::nullopt},
        {"text is stored as UTF-8", [&] { items.set(account, QStringLiteral("مرحبا")); }, QStringLiteral("مرحبا").toUtf8()},
        {"empty text deletes", [&] { items.set(account, QString()); }, std::nullopt},
        {"remove of a present item", [&] { items.set(account, QByteArray("x")); items.remove(account); }, std::nullopt},
        {"remove of a missing item", [&] { items.remove(account); }, std::nullopt},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(items.data(account), step.expected) << step.what;
    }
}

// A missing item and undecodable bytes both give no string, so a caller who must tell them apart
// has to ask data as well.
TEST(KeychainItems, StringIsNoneForBytesThatAreNotUtf8)
{
    const KeychainItems items {QStringLiteral("com.varnok.tresk.tests-keychain"), QStringLiteral("t2.")};
    // The length counts two raw bytes, a space and six letters. The byte 0xFF cannot occur in
    // UTF-8, so decoding fails at the start although the rest is plain ASCII.
    items.set(QStringLiteral("a"), QByteArray("\xff\xfe broken", 9));
    EXPECT_TRUE(items.data(QStringLiteral("a")).has_value());
    EXPECT_EQ(items.string(QStringLiteral("a")), std::nullopt);
    items.set(QStringLiteral("b"), QStringLiteral("café"));
    EXPECT_EQ(items.string(QStringLiteral("b")), QStringLiteral("café"));
    EXPECT_EQ(items.string(QStringLiteral("none")), std::nullopt);
}

TEST(KeychainItems, TwoPrefixesOfOneServiceKeepApartInMemory)
{
    const QString service = QStringLiteral("com.varnok.tresk.shared-service");
    const KeychainItems one {service, QStringLiteral("one.")};
    const KeychainItems two {service, QStringLiteral("two.")};
    one.set(QStringLiteral("acct"), QByteArray("1"));
    EXPECT_EQ(two.data(QStringLiteral("acct")), std::nullopt);
    two.set(QStringLiteral("acct"), QByteArray("2"));
    EXPECT_EQ(one.data(QStringLiteral("acct")), QByteArray("1"));
    // Reads the store directly to fix its key format: the prefix followed by the account, here
    // "one." and "acct", without the service.
    EXPECT_EQ(MemoryKeychain::get(QStringLiteral("one.acct")), QByteArray("1"));
    one.remove(QStringLiteral("acct"));
    EXPECT_EQ(two.data(QStringLiteral("acct")), QByteArray("2"));
}

// The real store, in a child process that runs as the installed program on a
// bus of its own with a keyring daemon unlocked for it.
int realKeyring()
{
    // Has to come before everything else, since with the memory store active the checks below
    // would say nothing about the real keyring. Each failure has its own code, so the exit status
    // alone tells which step broke.
    if (MemoryKeychain::isActive()) {
        fprintf(stderr, "the child still uses the memory store\n");
        return 10;
    }
    // The launcher returns once the daemon serves the bus, with a login
    // keyring made and unlocked by the password on its input; the daemon
    // ends with the bus when this process does.
    QProcess daemon;
    daemon.start(QStringLiteral("gnome-keyring-daemon"),
                 {QStringLiteral("--daemonize"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    daemon.write("test-password");
    // Ends the launcher's input after the password, so that it does not keep waiting for more.
    daemon.closeWriteChannel();
    // The wait also fails when the program could not be started, and the exit code has a meaning
    // only once the launcher has finished.
    if (!daemon.waitForFinished(30000) || daemon.exitCode() != 0) {
        fprintf(stderr, "gnome-keyring-daemon did not start: %s\n", daemon.readAllStandardError().constData());
        return 11;
    }
    // On a busy machine the launcher can return before its daemon owns the
    // bus name; a call then would have the bus start a second, locked daemon.
    const auto served = [] {
        QProcess ask;
        ask.start(QStringLiteral("dbus-send"), {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                               QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                               QStringLiteral("org.freedesktop.DBus.NameHasOwner"), QStringLiteral("string:org.freedesktop.secrets")});
        // The question goes to the bus itself and not to the secrets service, so asking does not
        // cause the service to be started.
        return ask.waitForFinished(10000) && ask.readAllStandardOutput().contains("boolean true");
    };
    QElapsedTimer waited;
    waited.start();
    while (!served()) {
        // The limit is tested after an unsuccessful question, so a daemon that is already serving
        // passes at once. The last question may add its own 10 seconds to the 20.
        if (waited.elapsed() > 20000) {
            fprintf(stderr, "no program took the name org.freedesktop.secrets\n");
            return 22;
        }
        QThread::msleep(50);
    }
    QThreadPool jobs;
    // One thread that never expires serves all the keyring work, so successive calls stay on the
    // same thread.
    jobs.setMaxThreadCount(1);
    jobs.setExpiryTimeout(-1);
    Keyring::usePool(&jobs);

    const KeychainItems items {QStringLiteral("com.varnok.tresk.tests-real"), QStringLiteral("real.")};
    const QString account = QStringLiteral("acct");
    // Goes past KeychainItems to get the result of the write. Using the plain account also shows
    // how the real item is keyed, because items.data finds it below without the prefix having been
    // written.
    const bool stored = Keyring::write(items.service, account, QByteArray("first")).ok;
    int failure = 0;
    const auto expect = [&](bool holds, const char* what, int code) {
        // Keeps the first failure and stays silent about later ones, which may just follow from
        // it. The remaining checks still run.
        if (!holds && !failure) {
            fprintf(stderr, "real keyring: %s\n", what);
            failure = code;
        }
    };
    expect(stored, "the first write never worked", 12);
    expect(items.data(account) == QByteArray("first"), "read back the first value", 13);
    items.set(account, QByteArray("second"));
    expect(items.data(account) == QByteArray("second"), "a second write replaces the first", 14);
    items.set(account, QByteArray("\xff\xfe", 2));
    expect(items.data(account) == QByteArray("\xff\xfe", 2) && !items.string(account), "bytes that are not UTF-8", 15);
    const KeychainItems sibling {items.service, QStringLiteral("other.")};
    // The sibling never stored anything: it sees the two bytes because the real item is found by
    // service and account alone. In memory the same setup gives no value.
    expect(sibling.data(account) == QByteArray("\xff\xfe", 2), "two prefixes share the real item", 16);
    items.set(account, QByteArray());
    expect(!items.data(account), "empty bytes delete the item", 17);
    items.remove(account);
    expect(!items.data(account), "removing a missing item", 18);

    // A locked keyring whose password nobody can give reads as no item, soon.
    items.set(account, QByteArray("kept"));
    QProcess lock;
    lock.start(QStringLiteral("dbus-send"), {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                            QStringLiteral("--dest=org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                                            QStringLiteral("org.freedesktop.Secret.Service.Lock"),
                                            QStringLiteral("array:objpath:/org/freedesktop/secrets/collection/login")});
    expect(lock.waitForFinished(10000) && lock.exitCode() == 0, "locking the keyring", 19);
    // The item was stored just before the lock, so no value here comes from the lock and not from
    // a missing item.
    expect(!items.data(account), "a locked keyring reads as no item", 20);
    // The pool is a local variable, so Keyring has to let go of it before this function returns.
    // The earlier returns all come before the pool is handed over.
    Keyring::usePool(nullptr);
    expect(!items.data(account), "without its thread the keyring is out of reach", 21);
    return failure;
}
// The initializer runs before main, so the mode is known by the time the child looks for it. The
// name must equal the VARNOK_CHILD_MODE value set in the test below.
const bool registered = TestSupport::registerChildMode("core-real-keyring", realKeyring);

TEST(KeychainItems, RealStoreOnAPrivateBus)
{
    for (const char* tool : {"gnome-keyring-daemon", "dbus-run-session", "dbus-send"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            GTEST_SKIP() << tool << " is missing: install gnome-keyring and dbus to test the real keyring";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VARNOK_CHILD_MODE"), QStringLiteral("core-real-keyring"));
    env.insert(QStringLiteral("VARNOK_BUNDLE_ID"), QStringLiteral("com.varnok.tresk"));
    // No screen for an unlock prompt: the locked case must end on its own.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    child.setProcessEnvironment(env);
    child.start(QStringLiteral("dbus-run-session"), {QStringLiteral("--"), QCoreApplication::applicationFilePath()});
    // The time covers the child's own waits: 30 seconds for the launcher, about 20 for the bus
    // name and 10 for the lock. The exit code below means nothing unless the child has ended,
    // hence the assertion.
    ASSERT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
}

} // namespace
