// The program's first start beside the maker's menu-bar app: a small program
// of the test's own, signed with the test's own key, which the started
// program's settings name as the maker's.
#include "common/MakerKey.h"
#include "common/PrivateBus.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

QString buildDir() { return qEnvironmentVariable("VARNOK_BUILD_DIR"); }

} // namespace

// Starts the helper and the program on one private bus and in one temporary home, then looks for
// the sign-in both in the program's log and in the shared settings file.
TEST(AccountProcess, FirstStartSignsInThroughTheMenuBarApp)
{
    QTemporaryDir home;
    QTemporaryDir apps;
    for (const char* sub : {"config/varnok", "data/Varnok Pember", "cache", "run"})
        QDir().mkpath(home.filePath(sub));
    // The XDG rules want the runtime folder open to its owner alone, mode 0700.
    QFile::setPermissions(home.filePath("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const TestSupport::MakerKey maker;
    // Written before the program starts, so that its settings already name this test's key.
    ASSERT_TRUE(TestSupport::writeFile(home.filePath("config/varnok/com.varnok.tresk.json"),
        QByteArray::fromStdString(nlohmann::json {{"config.makerPublicKey", maker.publicKey().toStdString()}}.dump())));
    const QString pemberExe = maker.sign(buildDir() + "/tests/fake-pember", apps.path(), "varnok-pember", "com.varnok.pember");
    ASSERT_FALSE(pemberExe.isEmpty());

    TestSupport::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    QProcessEnvironment env = bus.environment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_CACHE_HOME", home.filePath("cache"));
    env.insert("XDG_RUNTIME_DIR", home.filePath("run"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_LOGGING_RULES", "com.varnok.tresk.*=true");
    // Keeps a value set for the test run from reaching the two started programs.
    env.remove("VARNOK_TEST");

    QProcess pember;
    pember.setProcessEnvironment(env);
    pember.start(pemberExe, {home.filePath("data/Varnok Pember/sso.sock"), QString(32, 'k'), "Sam@Example.com"});
    // The helper's first output is the sign that it is up; the program is started only after it.
    ASSERT_TRUE(pember.waitForReadyRead(30000)) << "the fake menu-bar app did not start";

    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(buildDir() + "/varnok-dossa", QStringList {});
    QByteArray log;
    const QString sharedFile = home.filePath("config/varnok/com.varnok.shared.json");
    // Each poll adds the new output to log, since readAll() empties the process's buffer and the
    // line may arrive in pieces. The file is waited for too, as it and the log line need not
    // appear together.
    const bool signedIn = TestSupport::waitFor(
        [&] {
            log += program.readAll();
            return log.contains("signed in through the menu-bar app") && QFile::exists(sharedFile);
        },
        60000);
    EXPECT_TRUE(signedIn) << log.toStdString();
    EXPECT_TRUE(log.contains("source pember")) << log.toStdString();
    const nlohmann::json shared = nlohmann::json::parse(TestSupport::readFile(sharedFile).toStdString(), nullptr, false);
    EXPECT_EQ(shared.value("account.tresk", std::string()), "sam@example.com") << shared.dump();

    program.kill();
    program.waitForFinished();
    pember.kill();
    pember.waitForFinished();
}
