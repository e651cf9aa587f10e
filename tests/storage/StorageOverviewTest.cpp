/*
 * Drives StorageOverview through its decisions: when to count the disk, when to ask the linked
 * drives, and which late results to drop. Counts and quota questions run on worker pools, so the
 * tests start something and then poll until counting() or a drive's state settles. A gate can hold
 * a count in its walk and FakeDrives can hold a quota, which lets a test change the clock, the
 * sources or the accounts midway. Ages come from a fake clock that is advanced in milliseconds,
 * and announcements are counted through the storageChanged signal of the shared EventHub.
 */
#include "storage/StorageOverview.h"

#include "cloud/CloudError.h"
#include "common/TestSupport.h"
#include "core/Clock.h"
#include "core/EventHub.h"
#include "platform/ThreadPriority.h"
#include "run/WorkPools.h"
#include "storage/StorageWalker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace {

// A count that waits at its first walk until the test lets it go, so the
// test can act while it runs.
struct Gate {
    // Guards `open` and `walks`, which the test thread and the pool thread share.
    std::mutex mutex;
    std::condition_variable changed;
    // Open from the start, so a test that leaves the gate alone has its counts run straight
    // through.
    bool open = true;
    int walks = 0;
    int scans = 0;

    // Called by the walk on a pool thread. The arrival is recorded before the wait, so walked() is
    // already true while the count is held. Waiting gives the mutex back, which is what lets the
    // test thread get into walked() and setOpen().
    void pass()
    {
        std::unique_lock lock(mutex);
        ++walks;
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
    }
    void setOpen(bool value)
    {
        std::lock_guard lock(mutex);
        open = value;
        changed.notify_all();
    }
    bool walked()
    {
        std::lock_guard lock(mutex);
        return walks > 0;
    }
};

class StorageOverviewTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    FakeClock clock;
    WorkPools pools;
    // Members are destroyed in reverse order, so this pointer goes before `pools`. The copy held
    // by the walk function keeps the gate alive for a walk that is still running then.
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();

    // Describes a volume of 1000 bytes with 400 available, on which each walk finds 10 bytes after
    // passing the gate. The account list is empty, so there is nobody to ask a quota for until a
    // test puts in its own functions. A different `cacheName` gives sources that differ only in
    // where the count is saved.
    StorageOverview::Sources sources(const QString& cacheName = QStringLiteral("storage.json"))
    {
        auto gateHere = gate;
        MacStorageSources mac {QStringLiteral("/home/x"), {}, QStringLiteral("/"),
            [](const QString&) { return std::optional<VolumeInfo>(VolumeInfo {"/", "Disk", 1000, 400, true, false}); },
            [] { return QStringList(); }, [] { return true; },
            [gateHere](const QString&, const QSet<QString>&) -> std::optional<qint64> {
                gateHere->pass();
                return 10;
            }};
        return StorageOverview::Sources {mac, dir.filePath(cacheName), [](const QString&) {},
            [] { return std::vector<RemoteAccount>(); }, [](const RemoteAccount&) -> StoragePlace { throw CloudError(QStringLiteral("none")); }};
    }

    // The cache written here has no `mac`, so finding one later shows that a new count ran.
    void writeCache(const QDateTime& updated)
    {
        // The inner parentheses keep the commas of the braced initializer from being read as
        // separate macro arguments.
        ASSERT_TRUE((StorageCache {updated, std::nullopt, {}, true}.save(dir.filePath(QStringLiteral("storage.json")))));
    }
};

} // namespace

TEST_F(StorageOverviewTest, AFreshCacheIsUsedAndAStaleOneCountedAgain)
{
    writeCache(clock.now().addSecs(-100));
    StorageOverview overview(pools, sources(), clock);
    int changed = 0;
    const auto counting = QObject::connect(&EventHub::shared(), &EventHub::storageChanged, [&] { ++changed; });
    overview.start();
    EXPECT_FALSE(overview.counting());
    ASSERT_TRUE(overview.saved());
    EXPECT_EQ(overview.saved()->updated, clock.now().addSecs(-100));
    EXPECT_EQ(changed, 1) << "no count; only the drives were asked";

    // The cache was already 100 s old, and 100 + 14'300 = 14'400 s is exactly four hours, the
    // first age that is stale. It is also well past the 900 s between two rounds of asking the
    // drives, which is why three more announcements follow and not two.
    clock.advance(qint64(14'300) * 1000);
    overview.start();
    EXPECT_TRUE(overview.counting()) << "four hours after the count";
    ASSERT_TRUE(TestSupport::waitFor([&] { return !overview.counting(); }));
    EXPECT_EQ(changed, 4) << "when the count started and ended, and the drives asked again";
    QObject::disconnect(counting);
    EXPECT_EQ(overview.saved()->updated, clock.now());
    EXPECT_TRUE(overview.saved()->mac);
    EXPECT_TRUE(overview.saved()->access);
    EXPECT_EQ(StorageCache::load(overview.sources().cache), overview.saved()) << "written for the next start";
}

TEST_F(StorageOverviewTest, OneCountAtATimeStampedWhenItBegan)
{
    StorageOverview overview(pools, sources(), clock);
    // Closed before start(), so the count is sure to be still in its first walk while the test
    // acts.
    gate->setOpen(false);
    const QDateTime began = clock.now();
    overview.start();
    ASSERT_TRUE(overview.counting());
    ASSERT_TRUE(TestSupport::waitFor([&] { return gate->walked(); }));
    // One minute passes during the count. A stamp taken at the end, or by a second count, would be
    // 60 s later than `began`.
    clock.advance(60'000);
    overview.start(true);
    overview.start(true);
    gate->setOpen(true);
    ASSERT_TRUE(TestSupport::waitFor([&] { return !overview.counting(); }));
    // First the pool finishes its work, then whatever was posted to this thread is delivered. In
    // the other order a second count could still be on its way when counting() is checked.
    pools.pool(WorkPools::Pool::storage).waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(overview.counting()) << "no second count was queued";
    ASSERT_TRUE(overview.saved());
    EXPECT_EQ(overview.saved()->updated, began);
}

TEST_F(StorageOverviewTest, ACountForAnOldCacheIsDroppedButEndsTheCounting)
{
    StorageOverview overview(pools, sources(), clock);
    gate->setOpen(false);
    overview.start();
    ASSERT_TRUE(TestSupport::waitFor([&] { return gate->walked(); }));
    // The running count was begun for storage.json. Its result must not be taken over for the new
    // location, yet its end must still clear counting(), or no later start() could count again.
    overview.setSources(sources(QStringLiteral("elsewhere.json")));
    gate->setOpen(true);
    ASSERT_TRUE(TestSupport::waitFor([&] { return !overview.counting(); }));
    EXPECT_FALSE(overview.saved()) << "the old location's count is not shown";
    overview.start();
    EXPECT_TRUE(overview.counting()) << "a new count can start";
    ASSERT_TRUE(TestSupport::waitFor([&] { return !overview.counting(); }));
    EXPECT_TRUE(overview.saved());
}

TEST_F(StorageOverviewTest, TheStoragePoolRunsAtTheLowestPriorityForProcessorAndDisk)
{
    // Written on the pool's thread and read here, hence atomic. Neither expected value is -1, so a
    // task that never ran fails both checks.
    std::atomic<int> nice {-1};
    std::atomic<int> disk {-1};
    // Asked from inside a task because Linux keeps both priorities per thread; asking on the
    // test's own thread would say nothing about the pool.
    pools.pool(WorkPools::Pool::storage).start([&] {
        nice = ThreadPriority::currentNiceLevel();
        disk = ThreadPriority::currentInputOutputClass();
    });
    pools.pool(WorkPools::Pool::storage).waitForDone();
    EXPECT_EQ(nice, 19);
    EXPECT_EQ(disk, 3) << "idle";
}

// The live sources over a made home folder: the Documents tree's blocks
// land in "documents", and the saved count says it ran with access.
TEST_F(StorageOverviewTest, LiveSourcesCountAMadeDocumentsTree)
{
    const QString home = dir.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home + "/Documents/deep/er"));
    ASSERT_TRUE(QDir().mkpath(home + "/.config"));
    TestSupport::writeFile(home + "/Documents/a.txt", QByteArray(70'000, 'a'));
    TestSupport::writeFile(home + "/Documents/deep/er/b.bin", QByteArray(123'456, 'b'));
    TestSupport::writeFile(home + "/loose.txt", QByteArray(50'000, 'c'));
    // The old values are kept because the environment belongs to the whole process and would
    // otherwise leak into later tests.
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + "/.config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + "/.local/share"));
    StorageOverview::Sources live = sources();
    // Only the disk part is live. The cache path and the empty account list stay those of the
    // fixture, so the count is saved in the temporary folder and no drive is asked.
    live.mac = MacStorageSources::live();
    // The environment is put back before the count starts, so the made home reaches it only
    // through what live() read while it was called.
    qputenv("HOME", oldHome);
    for (const auto& [name, old] : {std::pair {"XDG_CONFIG_HOME", oldConfig}, std::pair {"XDG_DATA_HOME", oldData}}) {
        // qgetenv() gives a null array for a variable that was not set. Putting that back as a
        // value would leave the variable set but empty, which is not the same as absent.
        if (old.isNull())
            qunsetenv(name);
        else
            qputenv(name, old);
    }

    StorageOverview overview(pools, live, clock);
    overview.start();
    ASSERT_TRUE(TestSupport::waitFor([&] { return !overview.counting(); }, 120'000));
    ASSERT_TRUE(overview.saved());
    ASSERT_TRUE(overview.saved()->mac) << "the volume holding the home folder is read";
    EXPECT_TRUE(overview.saved()->access);
    const StoragePlace& mac = *overview.saved()->mac;
    const auto documents = std::find_if(mac.segments.begin(), mac.segments.end(), [](const auto& s) { return s.id == "documents"; });
    ASSERT_NE(documents, mac.segments.end());
    EXPECT_EQ(documents->bytes, StorageWalker::size(home + "/Documents"));
    // The two files hold 70'000 + 123'456 = 193'456 bytes. Without this floor the comparison above
    // would also pass if both walks had found nothing.
    EXPECT_GE(*documents->bytes, 190'000);
    const auto other = std::find_if(mac.segments.begin(), mac.segments.end(), [](const auto& s) { return s.id == "other"; });
    ASSERT_NE(other, mac.segments.end());
    // What is left of the home folder, such as loose.txt, goes to "other". If the walk of the home
    // folder did not skip Documents, its blocks would show up in both segments.
    EXPECT_EQ(other->bytes, *StorageWalker::size(home) - *documents->bytes) << "the Documents tree is counted once";
    EXPECT_EQ(StorageCache::load(dir.filePath(QStringLiteral("storage.json")))->access, true);
}

namespace {

// Accounts and quotas from tables; a quota can be held back until released.
struct FakeDrives {
    // The account function and quota() read the tables below under this mutex, from whichever
    // thread calls them.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<RemoteAccount> accounts;
    QSet<QString> held;
    // Atomic, so a test can poll it without taking the mutex.
    std::atomic<int> asked = 0;

    void hold(const QString& id)
    {
        std::lock_guard lock(mutex);
        held.insert(id);
    }
    void release(const QString& id)
    {
        std::lock_guard lock(mutex);
        held.remove(id);
        changed.notify_all();
    }
    // The question is counted before the wait, so even a held quota shows in `asked`. The label
    // "broken" leads to an exception, whose text ends up as the drive's failure; other accounts
    // get 5 of 100 bytes used. The place's id has "drive:" in front, while drives() is keyed by
    // the bare account id.
    StoragePlace quota(const RemoteAccount& account)
    {
        ++asked;
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return !held.contains(account.id); });
        if (account.label == QLatin1String("broken"))
            throw CloudError(QStringLiteral("Dropbox didn't share how much room it has."));
        return StoragePlace {"drive:" + account.id, StoragePlace::Kind::drive, account.name(), account.label, 100, 5, {}, std::nullopt, false};
    }
};

} // namespace

class StorageOverviewDrives : public StorageOverviewTest {
protected:
    std::shared_ptr<FakeDrives> fake = std::make_shared<FakeDrives>();

    // Both functions hold their own share of the tables, so a quota still waiting on a pool thread
    // does not depend on the fixture's pointer.
    StorageOverview::Sources withDrives()
    {
        StorageOverview::Sources made = sources();
        auto drives = fake;
        made.accounts = [drives] {
            std::lock_guard lock(drives->mutex);
            return drives->accounts;
        };
        made.quota = [drives](const RemoteAccount& account) { return drives->quota(account); };
        return made;
    }
    // Waits until no count runs and no drive is loading; a failed drive counts as settled just
    // like a shown one. With no drives listed only the count matters.
    void settle(StorageOverview& overview)
    {
        ASSERT_TRUE(TestSupport::waitFor([&] {
            if (overview.counting())
                return false;
            for (const auto& [id, state] : overview.drives())
                if (state.kind == StorageOverview::DriveState::Kind::loading)
                    return false;
            return true;
        }));
    }
};

TEST_F(StorageOverviewDrives, AskedOncePerQuarterHourUnlessForcedOrTheAccountsChanged)
{
    // A fresh cache keeps the disk count out of this test, so the first announcements counted
    // below come from the drives alone.
    writeCache(clock.now());
    StorageOverview overview(pools, withDrives(), clock);
    int changed = 0;
    const auto counting = QObject::connect(&EventHub::shared(), &EventHub::storageChanged, [&] { ++changed; });
    overview.start();
    EXPECT_TRUE(overview.drives().empty());
    EXPECT_EQ(changed, 1) << "with no accounts the asking is still announced once";
    overview.start();
    EXPECT_EQ(changed, 1) << "within 900 s nothing is asked again";

    fake->accounts = {{QStringLiteral("google-1"), CloudProvider::google, QStringLiteral("me")},
        {QStringLiteral("dropbox-1"), CloudProvider::dropbox, QStringLiteral("broken")}};
    // No time has passed since the last round, so it is the changed set of accounts that makes
    // start() ask.
    overview.start();
    settle(overview);
    ASSERT_EQ(overview.drives().size(), 2u) << "a new account is asked at once";
    EXPECT_EQ(overview.drives().at("google-1").kind, StorageOverview::DriveState::Kind::shown);
    EXPECT_EQ(overview.drives().at("google-1").place->used, 5);
    EXPECT_EQ(overview.drives().at("dropbox-1").kind, StorageOverview::DriveState::Kind::failed);
    EXPECT_EQ(overview.drives().at("dropbox-1").failure, QStringLiteral("Dropbox didn't share how much room it has."));
    EXPECT_EQ(fake->asked, 2);

    // The interval must be exceeded, not just reached: at exactly 900 s `asked` stays 2, and one
    // second more brings it to 4, one question for each of the two accounts.
    clock.advance(900'000);
    overview.start();
    EXPECT_EQ(fake->asked, 2) << "900 s is not more than 900 s";
    clock.advance(1'000);
    overview.start();
    settle(overview);
    EXPECT_EQ(fake->asked, 4);
    // The clock stands still since the last round, so it is the signal and not the interval that
    // takes `asked` from 4 to 6.
    Q_EMIT EventHub::shared().drivesChanged();
    ASSERT_TRUE(TestSupport::waitFor([&] { return fake->asked == 6; })) << "after an account was linked, asked again at once";
    settle(overview);
    EXPECT_FALSE(overview.counting()) << "a fresh count was not counted again";
    QObject::disconnect(counting);
}

TEST_F(StorageOverviewDrives, ForcingDuringACountAsksTheDrivesButCountsOnce)
{
    fake->accounts = {{QStringLiteral("google-1"), CloudProvider::google, QStringLiteral("me")}};
    StorageOverview overview(pools, withDrives(), clock);
    gate->setOpen(false);
    overview.start();
    // Both the walk and the first quota question must have begun, or the forced start could not be
    // told apart from the first one.
    ASSERT_TRUE(TestSupport::waitFor([&] { return gate->walked() && fake->asked == 1; }));
    overview.start(true);
    EXPECT_TRUE(overview.counting());
    ASSERT_TRUE(TestSupport::waitFor([&] { return fake->asked == 2; })) << "every drive is asked again";
    gate->setOpen(true);
    settle(overview);
    pools.pool(WorkPools::Pool::storage).waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(overview.counting()) << "and still one count ran";
    EXPECT_EQ(overview.drives().at("google-1").kind, StorageOverview::DriveState::Kind::shown);
}

TEST_F(StorageOverviewDrives, TheLateAnswerOfARemovedAccountIsIgnored)
{
    writeCache(clock.now());
    fake->accounts = {{QStringLiteral("google-1"), CloudProvider::google, QStringLiteral("me")},
        {QStringLiteral("onedrive-1"), CloudProvider::microsoft, QStringLiteral("me")}};
    // Held before start(), so the answer for this account cannot arrive before the account is
    // removed.
    fake->hold(QStringLiteral("onedrive-1"));
    StorageOverview overview(pools, withDrives(), clock);
    overview.start();
    // at() throws for an unknown key, so this relies on start() having entered the accounts before
    // it returns.
    ASSERT_TRUE(TestSupport::waitFor([&] {
        return overview.drives().at("google-1").kind == StorageOverview::DriveState::Kind::shown;
    }));
    {
        // The inner scope gives the mutex back before drivesChanged(), because the account
        // function has to lock it too.
        std::lock_guard lock(fake->mutex);
        fake->accounts.pop_back();
    }
    overview.drivesChanged();
    ASSERT_TRUE(TestSupport::waitFor([&] { return overview.drives().size() == 1; }));
    settle(overview);
    // Listening begins only now that the rest has settled, so an announcement counted here could
    // come only from the late answer.
    int changed = 0;
    const auto counting = QObject::connect(&EventHub::shared(), &EventHub::storageChanged, [&] { ++changed; });
    // Must come before waitForDone(), which would otherwise wait forever on the held quota. The
    // second round of events gives anything posted during the first a chance to arrive.
    fake->release(QStringLiteral("onedrive-1"));
    pools.pool(WorkPools::Pool::cloud).waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(changed, 0) << "nothing is announced for it";
    EXPECT_FALSE(overview.drives().count("onedrive-1"));
    QObject::disconnect(counting);
}
