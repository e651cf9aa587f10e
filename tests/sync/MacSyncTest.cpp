#include "common/LoopbackRecords.h"
#include "common/TestSupport.h"
#include "core/Clock.h"
#include "core/Defaults.h"
#include "core/EventHub.h"
#include "core/L.h"
#include "moves/Journal.h"
#include "planning/RuleStore.h"
#include "run/WorkPools.h"
#include "securerecords/VaultAPI.h"
#include "securerecords/VaultCrypto.h"
#include "securerecords/VaultSpace.h"
#include "sync/MacSync.h"
#include "sync/MacSyncDocs.h"
#include "sync/SyncCoding.h"
#include "sync/SyncStates.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

const QByteArray spaceKey = VaultCrypto::makeKey();

// One computer: its own support folder, home, rule store, sync state and
// service, on the shared records server.
struct Computer {
    Computer(const QString& device, const QString& root, LoopbackRecords& records, QThreadPool& pool, Clock& clock)
        : support {root + QStringLiteral("/Support"), false}
        , home(root + QStringLiteral("/home"))
        , store(support)
        , records(records)
    {
        MacSync::Sources sources;
        sources.device = device;
        sources.folder = support.file(QStringLiteral("Sync"));
        sources.summary = [this](const QString& id) {
            MacSummary::Local local;
            local.savedMac = StoragePlace {};
            local.tidies = MacSummary::tidiesOf(Journal(support).all(), {});
            local.watched = store.watchedFolders();
            local.computerName = QStringLiteral("Computer ") + id.left(1);
            local.home = home;
            return MacSummary::here(id, SyncCoding::now(), local);
        };
        sources.useRuleStore(support);
        sources.account = [this] { return account; };
        sources.connectedSpace = [this] { return grant; };
        sources.vaultEmail = [this] { return vaultEmail; };
        sources.forget = [this](const std::shared_ptr<const VaultSpace>& refused) {
            if (grant == refused)
                grant.reset();
            ++forgotten;
        };
        service = std::make_unique<MacSync>(sources, pool, clock);
        QObject::connect(service.get(), QOverload<>::of(&MacSync::changed), service.get(), [this] { ++announced; });
    }

    std::shared_ptr<const VaultSpace> newGrant()
    {
        grant = std::make_shared<VaultSpace>(QStringLiteral("space-1"), spaceKey,
            std::make_shared<VaultAPI>(QUrl(records.address()), QStringLiteral("tresk"), records.token));
        return grant;
    }
    void start() { service->start(grant, vaultEmail, nullptr, state); }
    Rule addRule(const QString& pattern, const QString& folder)
    {
        Rule rule;
        rule.pattern = pattern;
        rule.folder = folder;
        std::vector<Rule> rules = store.rules();
        rules.push_back(rule);
        store.setRules(rules);
        return rule;
    }
    QStringList patterns() const
    {
        QStringList list;
        for (const Rule& rule : store.rules())
            list << rule.pattern;
        list.sort();
        return list;
    }
    std::optional<SyncBody> file(const QString& name) const
    {
        const std::optional<nlohmann::json> json = SyncCoding::decode(readFile(support.file("Sync/" + name + ".json")));
        return json ? SyncBody::fromJson(*json) : std::nullopt;
    }

    SupportFolder support;
    QString home;
    RuleStore store;
    LoopbackRecords& records;
    std::shared_ptr<SyncStateStore> state = std::make_shared<SyncMemoryState>();
    std::shared_ptr<const VaultSpace> grant;
    std::optional<QString> account;
    std::optional<QString> vaultEmail;
    int forgotten = 0;
    int announced = 0;
    std::unique_ptr<MacSync> service;
};

class MacSyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The service's time runs with this computer's (its stamps are the real clock's),
        // a second at every look, so a row is always stamped after the listing before it.
        records.memory.now = [tick = std::make_shared<std::atomic<double>>(SyncCoding::now())] { return tick->fetch_add(1.0); };
        QDir().mkpath(dir.path() + "/a/home/Downloads");
    }
    void TearDown() override
    {
        settle();
        computers.clear();
        pools.shutdown();
        L::fixLanguageForRun(false);
    }

    Computer& computer(const QString& device)
    {
        computers.push_back(std::make_unique<Computer>(device, dir.path() + "/" + device.left(1), records,
                                                       pools.pool(WorkPools::Pool::sync), clock));
        return *computers.back();
    }
    // Runs what is due now, then lets every cycle started end and its results
    // reach this thread (the loopback server answers on it meanwhile).
    void settle(qint64 ms = 0)
    {
        clock.advance(ms);
        QThreadPool& pool = pools.pool(WorkPools::Pool::sync);
        // A cycle's answer reaches the window's thread, which may hand the
        // pool more work (the rule store's write, the copies after it): quiet
        // means the pool stays idle across a few turns of the event loop.
        for (int quiet = 0; quiet < 3;) {
            EXPECT_TRUE(TestSupport::waitFor([&] { return pool.activeThreadCount() == 0; }, 60000));
            QCoreApplication::processEvents();
            quiet = pool.activeThreadCount() == 0 ? quiet + 1 : 0;
        }
    }
    // One sync of `c` now.
    void syncNow(Computer& c)
    {
        c.service->changed(true);
        settle();
    }

    QTemporaryDir dir;
    FakeClock clock;
    WorkPools pools;
    LoopbackRecords records;
    std::vector<std::unique_ptr<Computer>> computers;
};

const QString idA = QStringLiteral("aaaaaaaa-0000-4000-8000-00000000000a");
const QString idB = QStringLiteral("bbbbbbbb-0000-4000-8000-00000000000b");

// A rule sending names that match `pattern` to `folder`.
Rule makeRule(const char* pattern, const char* folder = "Folder")
{
    Rule rule;
    rule.pattern = QString::fromLatin1(pattern);
    rule.folder = QString::fromLatin1(folder);
    return rule;
}

} // namespace

// The device id is made once, as lower-case UUID text, and kept; one already
// stored is used as it is.
TEST(MacSyncSources, DeviceIdIsMadeOnceAndKept)
{
    Defaults defaults;
    const QString made = MacSync::Sources::deviceID(defaults);
    EXPECT_FALSE(QUuid::fromString(made).isNull()) << made.toStdString();
    EXPECT_EQ(made, made.toLower());
    EXPECT_EQ(defaults.string(QStringLiteral("dossa.deviceID")), made);
    EXPECT_EQ(MacSync::Sources::deviceID(defaults), made);

    Defaults stored;
    stored.setString(QStringLiteral("dossa.deviceID"), QStringLiteral("kept-as-it-is"));
    EXPECT_EQ(MacSync::Sources::deviceID(stored), QStringLiteral("kept-as-it-is"));
}

TEST_F(MacSyncTest, StartsOncePerGrantAndRestartsOnANewSpace)
{
    Computer& a = computer(idA);
    a.service->startIfConnected(); // no grant
    EXPECT_FALSE(a.service->isOn());
    EXPECT_EQ(a.service->status(), QStringLiteral("Not connected"));
    a.service->changed(true);
    EXPECT_EQ(clock.pending(), 0);

    a.newGrant();
    a.service->startIfConnected();
    const SyncEngine* first = a.service->engine();
    a.service->startIfConnected();
    EXPECT_EQ(a.service->engine(), first);
    EXPECT_EQ(a.service->observers(), 4);
    EXPECT_TRUE(a.service->ticking());
    EXPECT_EQ(a.service->status(), QStringLiteral("Connected"));
    settle();
    EXPECT_EQ(a.service->syncsStarted(), 1);
    EXPECT_EQ(clock.pending(), 1); // the one 600 s timer

    a.newGrant();
    a.service->startIfConnected();
    EXPECT_NE(a.service->engine(), first);
    EXPECT_EQ(a.service->observers(), 4);
    settle();
    EXPECT_EQ(a.service->syncsStarted(), 2);
    EXPECT_EQ(clock.pending(), 1);
    // Each tick syncs at once, and arms the next.
    settle(MacSync::tickMs);
    EXPECT_EQ(a.service->syncsStarted(), 3);
    EXPECT_EQ(clock.pending(), 1);
}

// Five rule changes a second apart give one sync three seconds after the
// last; a request for now during the quiet time cancels it and syncs at once.
TEST_F(MacSyncTest, ChangesFoldIntoOneSync)
{
    Computer& a = computer(idA);
    a.newGrant();
    a.start();
    settle();
    ASSERT_EQ(a.service->syncsStarted(), 1);
    for (int i = 0; i < 5; ++i) {
        a.addRule(QStringLiteral("rule %1").arg(i), QStringLiteral("Folder"));
        settle(i == 0 ? 0 : 1000);
    }
    settle(2999);
    EXPECT_EQ(a.service->syncsStarted(), 1);
    settle(1);
    EXPECT_EQ(a.service->syncsStarted(), 2);
    EXPECT_EQ(a.file("rules")->count(), 5);

    Q_EMIT EventHub::shared().journalSaved();
    settle(1000);
    a.service->changed(true);
    settle();
    EXPECT_EQ(a.service->syncsStarted(), 3);
    settle(5000);
    EXPECT_EQ(a.service->syncsStarted(), 3);
}

// A, then B, then A again: both hold both rules, both lists name both
// computers, and B sees the folder A looks after.
TEST_F(MacSyncTest, TwoComputersConverge)
{
    Computer& a = computer(idA);
    Computer& b = computer(idB);
    a.addRule(QStringLiteral("invoice"), QStringLiteral("Invoices"));
    a.store.setWatchedFolders({a.home + QStringLiteral("/Downloads")});
    b.addRule(QStringLiteral("*.dmg"), QStringLiteral("Installers"));
    a.newGrant();
    b.newGrant();
    a.start();
    settle();
    b.start();
    settle();
    syncNow(a);

    for (Computer* c : {&a, &b}) {
        EXPECT_EQ(c->patterns(), (QStringList {"*.dmg", "invoice"}));
        EXPECT_EQ(c->file("rules")->count(), 2);
        const std::optional<SyncBody> macs = c->file("macs");
        ASSERT_TRUE(macs);
        EXPECT_TRUE(macs->list.count(idA) && macs->list.count(idB));
    }
    ASSERT_EQ(b.service->others().size(), 1u);
    EXPECT_EQ(b.service->others()[0].id, idA);
    EXPECT_EQ(b.service->others()[0].folders, QStringList {"~/Downloads"});
    EXPECT_EQ(b.service->others()[0].name, QStringLiteral("Computer a"));
    ASSERT_EQ(a.service->others().size(), 1u);
    EXPECT_EQ(a.service->others()[0].id, idB);

    // A rule removed on B goes from A too.
    std::vector<Rule> rules = b.store.rules();
    rules.erase(std::remove_if(rules.begin(), rules.end(), [](const Rule& r) { return r.pattern == "invoice"; }), rules.end());
    b.store.setRules(rules);
    syncNow(b);
    syncNow(a);
    EXPECT_EQ(a.patterns(), QStringList {"*.dmg"});
}

// A rule file that reads damaged, or partly, deletes nothing elsewhere: the
// rules it lost come back from the last document, and the file is kept.
TEST_F(MacSyncTest, DamagedRuleFileDeletesNothingElsewhere)
{
    Computer& a = computer(idA);
    Computer& b = computer(idB);
    a.addRule(QStringLiteral("invoice"), QStringLiteral("Invoices"));
    a.addRule(QStringLiteral("receipt"), QStringLiteral("Receipts"));
    b.addRule(QStringLiteral("*.dmg"), QStringLiteral("Installers"));
    a.newGrant();
    b.newGrant();
    a.start();
    settle();
    b.start();
    settle();
    syncNow(a);
    ASSERT_EQ(a.patterns(), (QStringList {"*.dmg", "invoice", "receipt"}));

    const QByteArray damaged = "[{\"id\": tru";
    writeFile(a.store.rulesPath(), damaged);
    syncNow(a);
    syncNow(b);
    EXPECT_EQ(b.patterns(), (QStringList {"*.dmg", "invoice", "receipt"}));
    EXPECT_EQ(a.patterns(), (QStringList {"*.dmg", "invoice", "receipt"}));
    EXPECT_EQ(readFile(a.store.rulesPath() + ".damaged"), damaged);
    const std::optional<SyncBody> kept = a.file("rules");
    ASSERT_TRUE(kept);
    for (const auto& [key, item] : kept->list)
        EXPECT_FALSE(item.deleted) << key.toStdString();

    // One entry that no longer decodes: the others stay, it comes back.
    nlohmann::json list = nlohmann::json::parse(readFile(a.store.rulesPath()).toStdString());
    list[0]["isEnabled"] = "yes";
    writeFile(a.store.rulesPath(), QByteArray::fromStdString(list.dump()));
    syncNow(a);
    syncNow(b);
    EXPECT_EQ(b.patterns(), (QStringList {"*.dmg", "invoice", "receipt"}));
    EXPECT_EQ(a.patterns(), (QStringList {"*.dmg", "invoice", "receipt"}));
}

TEST_F(MacSyncTest, RemoveWritesATombstoneForAnotherComputerOnly)
{
    Computer& a = computer(idA);
    // Before any document: no file, but the window hears of it.
    a.service->remove(idB);
    EXPECT_FALSE(QFile::exists(a.support.file("Sync/macs.json")));
    EXPECT_EQ(a.announced, 1);

    Computer& b = computer(idB);
    a.newGrant();
    b.newGrant();
    b.start();
    settle();
    a.start();
    settle();
    ASSERT_EQ(a.service->others().size(), 1u);
    const QByteArray before = readFile(a.support.file("Sync/macs.json"));
    const int announced = a.announced;
    a.service->remove(idA);
    EXPECT_EQ(readFile(a.support.file("Sync/macs.json")), before);
    EXPECT_EQ(a.announced, announced);

    const SyncStamp removedAt = SyncCoding::now();
    const int syncs = a.service->syncsStarted();
    a.service->remove(idB);
    EXPECT_TRUE(a.service->others().empty());
    EXPECT_EQ(a.announced, announced + 1);
    const SyncItem tombstone = a.file("macs")->list.at(idB);
    EXPECT_TRUE(tombstone.deleted);
    EXPECT_EQ(tombstone.device, idA);
    EXPECT_NEAR(tombstone.stamp, removedAt, 5);
    settle(2999);
    EXPECT_EQ(a.service->syncsStarted(), syncs);
    settle(1);
    EXPECT_EQ(a.service->syncsStarted(), syncs + 1);
    // The removed computer comes back as soon as it writes its summary again.
    syncNow(b);
    EXPECT_FALSE(b.file("macs")->list.at(idB).deleted);
}

// A refused grant drops it and stops everything, keeping the list; an
// unavailable service only leaves its words.
TEST_F(MacSyncTest, RefusedGrantStopsAndOutageDoesNot)
{
    Computer& a = computer(idA);
    Computer& b = computer(idB);
    b.newGrant();
    b.start();
    settle();
    a.newGrant();
    a.start();
    settle();
    ASSERT_EQ(a.service->others().size(), 1u);

    // A service down for a moment, or a connection lost halfway through an answer.
    for (const LoopbackHttpServer::Response& outage : {LoopbackHttpServer::Response {503, R"({"error":"Down for a moment."})"},
             LoopbackHttpServer::Response {200, R"({"items":[],"now":"2026-01-01T00:00:00.000Z"})", "application/json", {}, true}}) {
        records.refuse = outage;
        syncNow(a);
        EXPECT_TRUE(a.service->isOn()) << outage.status;
        EXPECT_NE(a.service->status(), MacSync::connected()) << outage.status;
        EXPECT_FALSE(a.service->status().isEmpty());
        EXPECT_EQ(a.forgotten, 0);
        records.refuse.reset();
        syncNow(a);
        EXPECT_TRUE(a.service->status() == QStringLiteral("Up to date") || a.service->status().startsWith(QStringLiteral("Synced")))
            << a.service->status().toStdString();
    }

    records.refuse = LoopbackHttpServer::Response {401, R"({"error":"Sign in again."})"};
    syncNow(a);
    EXPECT_FALSE(a.service->isOn());
    EXPECT_EQ(a.forgotten, 1);
    EXPECT_FALSE(a.grant);
    EXPECT_EQ(a.service->observers(), 0);
    EXPECT_FALSE(a.service->ticking());
    EXPECT_EQ(a.service->status(), QStringLiteral("Varnok Cofra disconnected Varnok Dossa. Connect again to see your other Macs."));
    EXPECT_EQ(a.service->others().size(), 1u);
    const int syncs = a.service->syncsStarted();
    settle(MacSync::tickMs);
    EXPECT_EQ(a.service->syncsStarted(), syncs) << "no timer left";
    a.service->startIfConnected(); // the grant is gone
    EXPECT_FALSE(a.service->isOn());

    L::fixLanguageForRun(true);
    EXPECT_EQ(MacSync::disconnected(), QStringLiteral("فصل Varnok Cofra Varnok Dossa. اربطه مجددًا لترى أجهزة الماك الأخرى."));
    EXPECT_EQ(MacSync::notConnected(), QStringLiteral("غير مربوط"));
    EXPECT_EQ(MacSync::connected(), QStringLiteral("مربوط"));
}

// Differing addresses pause sync; it is decided again whenever the account
// changes, and a cleared pause syncs at once.
TEST_F(MacSyncTest, AccountMismatchPausesUntilTheAccountsAgree)
{
    Computer& a = computer(idA);
    a.newGrant();
    a.account = QStringLiteral("me@example.com");
    a.vaultEmail = QStringLiteral(" ME@Example.com\t");
    a.start();
    EXPECT_FALSE(a.service->pausedBecause());
    settle();

    a.newGrant();
    a.vaultEmail = QStringLiteral("other@example.com");
    a.start();
    ASSERT_TRUE(a.service->pausedBecause());
    EXPECT_EQ(a.service->status(), *a.service->pausedBecause());
    EXPECT_TRUE(a.service->pausedBecause()->contains(QStringLiteral("other@example.com")));
    settle();
    const size_t rowsWhilePaused = records.memory.rows.size();

    a.account = QStringLiteral("Other@example.com");
    a.service->accountChanged();
    EXPECT_FALSE(a.service->pausedBecause());
    EXPECT_EQ(a.service->status(), QStringLiteral("Connected"));
    const int syncs = a.service->syncsStarted();
    settle();
    EXPECT_EQ(a.service->syncsStarted(), syncs + 1);
    EXPECT_GE(records.memory.rows.size(), rowsWhilePaused);

    a.account = QStringLiteral("third@example.com");
    a.service->accountChanged();
    EXPECT_TRUE(a.service->pausedBecause());
    a.account.reset(); // signed out: nothing to compare
    a.service->accountChanged();
    EXPECT_FALSE(a.service->pausedBecause());
}

// The box: a first read before any summary writes nothing; a Sync file that
// does not decode counts as none and is kept beside the fresh one; a merged
// document that gives the same rules writes nothing to the rule store.
TEST_F(MacSyncTest, BoxKeepsItsFilesCarefully)
{
    const SupportFolder support {dir.path() + "/box", false};
    const QString folder = support.file(QStringLiteral("Sync"));
    writeFile(folder + "/macs.json", "{\"kind\":\"list\",\"list\":");
    int writes = 0;
    RuleStore store(support);
    MacSyncBox box(folder, [&] { return store.read(); }, [&](const MacSyncBox::RuleWrite&) { ++writes; });
    EXPECT_FALSE(box.macs());
    EXPECT_FALSE(box.read(QStringLiteral("macs"), idA, 100));
    EXPECT_EQ(readFile(folder + "/macs.json"), "{\"kind\":\"list\",\"list\":");
    EXPECT_FALSE(box.read(QStringLiteral("photos"), idA, 100));

    MacSummary here;
    here.id = idA;
    here.name = QStringLiteral("Desk");
    box.setHere(here);
    ASSERT_TRUE(box.read(QStringLiteral("macs"), idA, 100));
    EXPECT_EQ(readFile(folder + "/macs.json.damaged"), "{\"kind\":\"list\",\"list\":");
    EXPECT_EQ(readFile(folder + "/macs.json"), *SyncCoding::encode(box.macs()->toJson()));

    Rule rule;
    rule.pattern = QStringLiteral("invoice");
    rule.folder = QStringLiteral("Invoices");
    store.setRules({rule});
    const SyncBody rules = *box.read(QStringLiteral("rules"), idA, 100);
    box.apply(QStringLiteral("rules"), rules);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(readFile(folder + "/rules.json"), *SyncCoding::encode(rules.toJson()));

    // A full disk keeps the old file whole; the new copy is used from memory.
    const QByteArray kept = readFile(folder + "/macs.json");
    here.folders = QStringList(40, QStringLiteral("~/A folder with a long name"));
    box.setHere(here);
    std::optional<SyncBody> grown;
    {
        const TestSupport::DiskFullPast full(kept.size() + 16);
        grown = box.read(QStringLiteral("macs"), idA, 101);
    }
    ASSERT_TRUE(grown);
    EXPECT_EQ(grown->list.at(idA).stamp, 101);
    EXPECT_EQ(box.macs(), grown);
    EXPECT_TRUE(readFile(folder + "/macs.json") == kept) << readFile(folder + "/macs.json").size() << " bytes, not " << kept.size();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList {"macs.json", "macs.json.damaged", "rules.json"}))
        << "no half-written file left";
}

// A list handed to the rule store stands for it until the window's thread
// wrote it, whenever that write lands: during a read of the rule file (the
// rules merged in are not taken as removed), or after a later merge that
// removes one of them (the removal is not undone by the older list).
TEST_F(MacSyncTest, BoxTakesAHandedListForTheStore)
{
    const SupportFolder support {dir.path() + "/box", false};
    RuleStore store(support);
    const Rule invoice = makeRule("invoice");
    const Rule dmg = makeRule("*.dmg");
    const Rule receipt = makeRule("receipt");
    store.setRules({invoice});

    // The window thread's queue, run by hand; `writeDuringRead` runs it right
    // after the next read of the rule file, before that read is used.
    std::vector<std::function<void()>> queued;
    const auto runQueued = [&] {
        for (const std::function<void()>& write : std::exchange(queued, {}))
            write();
    };
    bool writeDuringRead = false;
    MacSyncBox box(support.file(QStringLiteral("Sync")),
        [&] {
            const RuleStore::Read read = store.read();
            if (std::exchange(writeDuringRead, false))
                runQueued();
            return read;
        },
        [&](MacSyncBox::RuleWrite write) {
            queued.push_back([&store, write] { write(store.read(), [&store](const std::vector<Rule>& rules) { return store.setRules(rules); }); });
        });
    const auto patterns = [&] {
        QStringList list;
        for (const Rule& rule : store.rules())
            list << rule.pattern;
        return list;
    };
    const auto with = [](SyncBody body, const Rule& rule, SyncStamp stamp) {
        body.list.insert_or_assign(MacSyncDocs::ruleKey(rule.id), SyncItem {MacSyncDocs::ruleJSON(rule), stamp, idB, false});
        return body;
    };

    const SyncBody first = *box.read(QStringLiteral("rules"), idA, 100);
    box.apply(QStringLiteral("rules"), with(first, dmg, 101));
    ASSERT_EQ(queued.size(), 1u);
    writeDuringRead = true;
    const SyncBody built = *box.read(QStringLiteral("rules"), idA, 102);
    writeDuringRead = false;
    runQueued();
    EXPECT_EQ(built.count(), 2);
    for (const auto& [key, item] : built.list)
        EXPECT_FALSE(item.deleted) << key.toStdString();
    EXPECT_EQ(patterns(), (QStringList {"invoice", "*.dmg"}));

    const SyncBody added = with(*box.rules(), receipt, 103);
    box.apply(QStringLiteral("rules"), added);
    SyncBody removed = added;
    removed.list.insert_or_assign(MacSyncDocs::ruleKey(receipt.id), SyncItem::tombstone(104, idB));
    box.apply(QStringLiteral("rules"), removed);
    runQueued();
    EXPECT_EQ(patterns(), (QStringList {"invoice", "*.dmg"}));
    const SyncBody after = *box.read(QStringLiteral("rules"), idA, 105);
    EXPECT_TRUE(after.list.at(MacSyncDocs::ruleKey(receipt.id)).deleted);
}

// A store that cannot write (a full disk) is behind the list it was handed:
// its old file must not read as whole, or the rules merged in since would be
// deleted on every computer. The list is handed again once the file moved or
// the retry time passed, with the person's own edits since laid over it.
TEST_F(MacSyncTest, BoxKeepsTheRulesAFailedStoreWriteLost)
{
    const SupportFolder support {dir.path() + "/box", false};
    RuleStore store(support);
    const Rule invoice = makeRule("invoice");
    const Rule dmg = makeRule("*.dmg");
    const Rule receipt = makeRule("receipt");
    store.setRules({invoice});

    bool full = true; // the disk: every write fails and leaves the old file
    std::vector<std::function<void()>> queued;
    const auto runQueued = [&] {
        for (const std::function<void()>& write : std::exchange(queued, {}))
            write();
    };
    MacSyncBox box(support.file(QStringLiteral("Sync")), [&] { return store.read(); },
        [&](MacSyncBox::RuleWrite write) {
            queued.push_back([&, write] { write(store.read(), [&](const std::vector<Rule>& rules) { return !full && store.setRules(rules); }); });
        });
    const auto patterns = [&] {
        QStringList list;
        for (const Rule& rule : store.rules())
            list << rule.pattern;
        return list;
    };
    const auto live = [](const SyncBody& body, const Rule& rule) {
        const auto item = body.list.find(MacSyncDocs::ruleKey(rule.id));
        return item != body.list.end() && !item->second.deleted;
    };

    SyncBody merged = *box.read(QStringLiteral("rules"), idA, 100);
    merged.list.insert_or_assign(MacSyncDocs::ruleKey(dmg.id), SyncItem {MacSyncDocs::ruleJSON(dmg), 101, idB, false});
    box.apply(QStringLiteral("rules"), merged);
    runQueued();
    ASSERT_EQ(patterns(), (QStringList {"invoice"}));

    // The first read hands the list again at once; while that fails too, the
    // syncs its announcement starts press no more writes until the retry time.
    for (const SyncStamp now : {102.0, 103.0, 104.0, 103.0 + MacSyncBox::retryAfter}) {
        const SyncBody built = *box.read(QStringLiteral("rules"), idA, now);
        EXPECT_TRUE(live(built, invoice) && live(built, dmg)) << now;
        const bool retries = now < 103 || now > 700;
        EXPECT_EQ(queued.size(), retries ? 1u : 0u) << now;
        runQueued();
    }
    EXPECT_EQ(patterns(), (QStringList {"invoice"}));

    // The disk has room again and the person swaps invoice for receipt: that
    // edit counts, and the merged rule is stored beside it.
    full = false;
    store.setRules({receipt});
    const SyncBody edited = *box.read(QStringLiteral("rules"), idA, 705);
    EXPECT_TRUE(edited.list.at(MacSyncDocs::ruleKey(invoice.id)).deleted);
    EXPECT_TRUE(live(edited, dmg) && live(edited, receipt));
    runQueued();
    EXPECT_EQ(patterns(), (QStringList {"*.dmg", "receipt"}));
    const SyncBody after = *box.read(QStringLiteral("rules"), idA, 706);
    EXPECT_EQ(after, edited);
    EXPECT_TRUE(queued.empty());
}

// The merge's write reaches the store after the person may have changed it in
// the window: their edits win over the merged list, and a list merged over a
// hand-over the store failed to write keeps what that one brought in.
TEST_F(MacSyncTest, BoxLetsThePersonsEditsWinOverAQueuedWrite)
{
    const SupportFolder support {dir.path() + "/box", false};
    RuleStore store(support);
    const auto edited = [](Rule rule, const char* folder) {
        rule.folder = QString::fromLatin1(folder);
        return rule;
    };
    const Rule invoice = makeRule("invoice", "Invoices");
    const Rule receipt = makeRule("receipt", "Receipts");
    const Rule dmg = makeRule("*.dmg", "Installers");
    const Rule photo = makeRule("photo", "Photos");
    store.setRules({invoice, receipt});

    bool full = false;
    std::vector<std::function<void()>> queued;
    const auto runFirst = [&] {
        const std::function<void()> write = queued.front();
        queued.erase(queued.begin());
        write();
    };
    MacSyncBox box(support.file(QStringLiteral("Sync")), [&] { return store.read(); }, [&](MacSyncBox::RuleWrite write) {
        queued.push_back([&, write] { write(store.read(), [&](const std::vector<Rule>& rules) { return !full && store.setRules(rules); }); });
    });
    const auto rules = [&] {
        QStringList list;
        for (const Rule& rule : store.rules())
            list << rule.pattern + QStringLiteral(" → ") + rule.folder;
        return list;
    };
    const auto with = [](SyncBody body, const Rule& rule, SyncStamp stamp) {
        body.list.insert_or_assign(MacSyncDocs::ruleKey(rule.id), SyncItem {MacSyncDocs::ruleJSON(rule), stamp, idB, false});
        return body;
    };

    // The other computer moved invoice's folder and added *.dmg; before the
    // merge is written, the person gives invoice another folder, deletes
    // receipt and adds photo.
    const SyncBody first = *box.read(QStringLiteral("rules"), idA, 100);
    box.apply(QStringLiteral("rules"), with(with(first, edited(invoice, "Remote"), 101), dmg, 101));
    ASSERT_EQ(queued.size(), 1u);
    store.setRules({edited(invoice, "Bills"), photo});
    runFirst();
    EXPECT_EQ(rules(), (QStringList {"invoice → Bills", "*.dmg → Installers", "photo → Photos"}));
    const SyncBody after = *box.read(QStringLiteral("rules"), idA, 102);
    const SyncItem& mine = after.list.at(MacSyncDocs::ruleKey(invoice.id));
    EXPECT_EQ(mine.value, MacSyncDocs::ruleJSON(edited(invoice, "Bills")));
    EXPECT_EQ(mine.stamp, 102);
    EXPECT_TRUE(after.list.at(MacSyncDocs::ruleKey(receipt.id)).deleted);
    EXPECT_EQ(after.list.at(MacSyncDocs::ruleKey(dmg.id)).stamp, 101) << "the merged rule keeps its stamp";
    EXPECT_FALSE(after.list.at(MacSyncDocs::ruleKey(photo.id)).deleted);

    // Two merges queued one over the other: the first write fails, the
    // second lands and still holds what the first brought in.
    const Rule zip = makeRule("*.zip", "Archives");
    const Rule scan = makeRule("scan", "Scans");
    box.apply(QStringLiteral("rules"), with(after, zip, 103));
    box.apply(QStringLiteral("rules"), with(with(after, zip, 103), scan, 104));
    ASSERT_EQ(queued.size(), 2u);
    full = true;
    runFirst();
    full = false;
    runFirst();
    EXPECT_EQ(rules(), (QStringList {"invoice → Bills", "*.dmg → Installers", "photo → Photos", "*.zip → Archives", "scan → Scans"}));
    const SyncBody last = *box.read(QStringLiteral("rules"), idA, 105);
    for (const auto& [key, item] : last.list)
        EXPECT_EQ(item.deleted, key == MacSyncDocs::ruleKey(receipt.id)) << key.toStdString();
    EXPECT_TRUE(queued.empty());
}

// The rules copy on disk never runs ahead of the rule store: after a quit
// before the store took the merged rules, the next start finds both as they
// were and removes nothing; once the store holds them, the copy is saved.
TEST_F(MacSyncTest, BoxSavesTheRulesCopyOnlyBehindTheStore)
{
    const SupportFolder support {dir.path() + "/box", false};
    const QString folder = support.file(QStringLiteral("Sync"));
    RuleStore store(support);
    const Rule invoice = makeRule("invoice", "Invoices");
    const Rule dmg = makeRule("*.dmg", "Installers");
    store.setRules({invoice});
    std::vector<std::function<void()>> queued;
    const auto writer = [&](MacSyncBox::RuleWrite write) {
        queued.push_back([&store, write] { write(store.read(), [&store](const std::vector<Rule>& rules) { return store.setRules(rules); }); });
    };
    const QString dmgKey = MacSyncDocs::ruleKey(dmg.id);

    SyncBody merged;
    {
        MacSyncBox box(folder, [&] { return store.read(); }, writer);
        merged = *box.read(QStringLiteral("rules"), idA, 100);
        merged.list.insert_or_assign(dmgKey, SyncItem {MacSyncDocs::ruleJSON(dmg), 101, idB, false});
        box.apply(QStringLiteral("rules"), merged);
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(box.rules(), merged) << "the copy in memory is the merged one";
        EXPECT_FALSE(readFile(folder + "/rules.json").contains(dmgKey.toUtf8()));
    }
    queued.clear(); // the program quit before the window's thread wrote the store

    MacSyncBox again(folder, [&] { return store.read(); }, writer);
    const SyncBody built = *again.read(QStringLiteral("rules"), idA, 102);
    EXPECT_FALSE(built.list.count(dmgKey)) << "no removal of a rule this computer never held";
    EXPECT_FALSE(built.list.at(MacSyncDocs::ruleKey(invoice.id)).deleted);

    again.apply(QStringLiteral("rules"), merged);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_FALSE(readFile(folder + "/rules.json").contains(dmgKey.toUtf8()));
    queued.front()();
    EXPECT_EQ(store.rules().size(), 2u);
    EXPECT_EQ(*again.read(QStringLiteral("rules"), idA, 103), merged);
    EXPECT_EQ(readFile(folder + "/rules.json"), *SyncCoding::encode(merged.toJson()));
}
