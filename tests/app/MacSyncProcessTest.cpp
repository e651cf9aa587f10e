// Two computers of one person, each the built program in a home, on a bus and
// with a keyring of its own, keeping their rules and summaries in step
// through one loopback records service.
#include "common/ChildMode.h"
#include "common/LoopbackRecords.h"
#include "common/PrivateBus.h"
#include "common/ProgramHome.h"
#include "common/RunningProgram.h"
#include "common/SecretService.h"
#include "common/TestSupport.h"
#include "core/SupportFolder.h"
#include "planning/RuleStore.h"
#include "platform/Keyring.h"
#include "securerecords/GrantStore.h"
#include "sync/MacSyncBox.h"
#include "sync/MacSyncDocs.h"

#include <QDir>
#include <QProcess>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>

namespace {

// Child process: the grant the secure-records app would have stored, in the
// program's keyring, and one rule (and maybe a watched ~/Downloads) in its
// support folder.
int prepareComputer()
{
    // Runs before anything else here, since the keyring calls, SupportFolder::standard() and
    // QDir::homePath() below must all land in this computer's own home.
    TestSupport::ProgramHome::adoptInChild();
    QThreadPool keyring;
    // With one thread and a negative expiry, work given to the pool runs one job at a time on a
    // thread that lasts until the pool is destroyed.
    keyring.setMaxThreadCount(1);
    keyring.setExpiryTimeout(-1);
    Keyring::usePool(&keyring);
    // Server and token come from the parent, and the key is the same 32 bytes in each child, so
    // both computers hold a grant for the same space.
    const nlohmann::json grant {{"space", "tresk"}, {"server", qEnvironmentVariable("VARNOK_SYNC_SERVER").toStdString()},
        {"token", qEnvironmentVariable("VARNOK_SYNC_TOKEN").toStdString()}, {"key", QByteArray(32, 's').toBase64().toStdString()},
        {"email", "sam@example.com"}};
    // The result of the save is not looked at; reading the grant back on the next line is what
    // decides the exit code.
    KeychainGrantStore().save(QByteArray::fromStdString(grant.dump()), QStringLiteral("tresk"));
    const bool stored = KeychainGrantStore().load(QStringLiteral("tresk")).has_value();
    // The pool is a local of this function, so the keyring has to let go of its address before the
    // return, and after the last keyring call.
    Keyring::usePool(nullptr);

    RuleStore store(SupportFolder::standard());
    Rule rule;
    rule.pattern = qEnvironmentVariable("VARNOK_RULE_PATTERN");
    rule.folder = qEnvironmentVariable("VARNOK_RULE_FOLDER");
    store.setRules({rule});
    // Only the variable's presence counts; its value is not read.
    if (qEnvironmentVariableIsSet("VARNOK_WATCH_DOWNLOADS")) {
        QDir().mkpath(QDir::homePath() + QStringLiteral("/Downloads"));
        store.setWatchedFolders({QDir::homePath() + QStringLiteral("/Downloads")});
    }
    if (!stored)
        std::fprintf(stderr, "the grant did not reach the keyring\n");
    return stored ? 0 : 1;
}
const bool registeredComputer = TestSupport::registerChildMode("app-prepare-computer", prepareComputer);

// One of the person's computers.
struct Computer {
    // The order matters: members are destroyed in reverse, so the keyring goes first, then the
    // bus, then the home.
    TestSupport::ProgramHome home;
    TestSupport::PrivateBus bus;
    std::unique_ptr<TestSupport::SecretService> secrets;

    Computer()
    {
        // The bus has to be in home.env before the keyring service is built from it, which is why
        // secrets is a pointer filled in here and not a plain member.
        home.env = bus.environment(home.env);
        secrets = std::make_unique<TestSupport::SecretService>(home.env);
    }
    SupportFolder support() const { return SupportFolder {home.supportFolder(), false}; }
    // Builds a new RuleStore on each call, so a polling caller isn't held to an earlier reading.
    // Sorting makes the result independent of the stored order: "*.dmg → Installers" comes before
    // "invoice → Invoices".
    QStringList patterns() const
    {
        QStringList found;
        for (const Rule& rule : RuleStore(support()).rules())
            found << rule.pattern + QStringLiteral(" → ") + rule.folder;
        found.sort();
        return found;
    }
    // The device id the program made for itself at its first start.
    QString device() const
    {
        // Parsing is told not to throw, so text that isn't valid JSON gives a discarded value,
        // which is no object, and the id comes back empty. The dotted name is one flat key, not a
        // path.
        const nlohmann::json settings = nlohmann::json::parse(
            TestSupport::readFile(home.filePath(QStringLiteral("config/varnok/com.varnok.tresk.json"))).toStdString(), nullptr, false);
        return settings.is_object() ? QString::fromStdString(settings.value("dossa.deviceID", std::string())) : QString();
    }
    // The summaries of the other computers as this one keeps them (Sync/macs.json).
    std::vector<MacSummary> others() const
    {
        const MacSyncBox box(support().file(QStringLiteral("Sync")), {}, {});
        return MacSyncDocs::others(box.macs(), device());
    }
};

} // namespace

TEST(MacSyncProcess, TwoComputersEndWithBothRulesAndBothSummaries)
{
    ASSERT_TRUE(registeredComputer);
    LoopbackRecords records;
    Computer a;
    Computer b;
    for (Computer* computer : {&a, &b}) {
        ASSERT_TRUE(computer->bus.isRunning());
        ASSERT_TRUE(computer->secrets->isRunning()) << computer->secrets->failure().toStdString();
    }
    // Returns an empty string on success, otherwise the child's output plus "!", so a child that
    // failed without printing still gives a non-empty result.
    const auto prepare = [&](Computer& computer, const QString& pattern, const QString& folder, bool watch) {
        QProcess child;
        QProcessEnvironment env = TestSupport::ProgramHome::forChild(computer.home, QStringLiteral("app-prepare-computer"));
        env.insert(QStringLiteral("VARNOK_SYNC_SERVER"), records.address());
        env.insert(QStringLiteral("VARNOK_SYNC_TOKEN"), records.token);
        env.insert(QStringLiteral("VARNOK_RULE_PATTERN"), pattern);
        env.insert(QStringLiteral("VARNOK_RULE_FOLDER"), folder);
        if (watch)
            env.insert(QStringLiteral("VARNOK_WATCH_DOWNLOADS"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {});
        return child.waitForFinished(60000) && child.exitCode() == 0 ? QString() : QString::fromUtf8(child.readAll()) + "!";
    };
    // Only the first computer watches a folder, so the check at the end can tell that its summary
    // reached the second.
    ASSERT_EQ(prepare(a, QStringLiteral("invoice"), QStringLiteral("Invoices"), true), QString());
    ASSERT_EQ(prepare(b, QStringLiteral("*.dmg"), QStringLiteral("Installers"), false), QString());
    const QStringList both {QStringLiteral("*.dmg → Installers"), QStringLiteral("invoice → Invoices")};

    // Each launch syncs once it finds the grant; the next computer starts
    // once this one's documents are on the service.
    const auto launch = [&](Computer& computer, const std::function<bool()>& synced) {
        TestSupport::RunningProgram program(computer.home);
        // The counter runs on across launches, so each one counts from its own start: beginning at
        // 2, it waits for at least 4.
        const int putsBefore = records.memory.puts;
        EXPECT_TRUE(program.start()) << program.log().toStdString();
        const bool done = TestSupport::waitFor([&] { return records.memory.puts >= putsBefore + 2 && synced(); }, 90000);
        EXPECT_TRUE(done) << program.log().toStdString();
        return done;
    };
    // Nothing from the second computer can have arrived yet, so the file's existence is enough
    // here.
    ASSERT_TRUE(launch(a, [&] { return QFile::exists(a.support().file(QStringLiteral("Sync/macs.json"))); }));
    ASSERT_TRUE(launch(b, [&] { return b.patterns() == both && b.others().size() == 1; }));
    // The first computer has to run again to pick up what the second one uploaded after its first
    // run.
    ASSERT_TRUE(launch(a, [&] { return a.patterns() == both && a.others().size() == 1; }));

    // An empty id would make the contains() check below pass on whatever the file holds.
    ASSERT_FALSE(a.device().isEmpty());
    ASSERT_NE(a.device(), b.device());
    for (const Computer* computer : {&a, &b}) {
        EXPECT_EQ(computer->patterns(), both);
        const QByteArray macs = TestSupport::readFile(computer->support().file(QStringLiteral("Sync/macs.json")));
        EXPECT_TRUE(macs.contains(a.device().toUtf8()) && macs.contains(b.device().toUtf8())) << macs.toStdString();
    }
    EXPECT_EQ(a.others().front().id, b.device());
    const std::vector<MacSummary> seenByB = b.others();
    ASSERT_EQ(seenByB.size(), 1u);
    EXPECT_EQ(seenByB.front().id, a.device());
    // The folder was stored as an absolute path under the first computer's home, yet the summary
    // is expected to name it with "~".
    EXPECT_TRUE(seenByB.front().folders.contains(QStringLiteral("~/Downloads"))) << seenByB.front().folders.join(", ").toStdString();
}
