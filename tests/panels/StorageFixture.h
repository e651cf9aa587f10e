/*
 * Puts a Storage window over StorageFakes, which answer in place of the disk and the cloud. A test
 * fills the fakes, links accounts and may save a count, then calls open(), which builds the
 * overview from sources(), puts the window on it and waits in settle(). Pool threads call into the
 * fakes, so these are shared under one mutex, and a test can hold an answer back to see the window
 * while it loads. TearDown() lets the waiting threads go before the pools shut down.
 */
#pragma once

#include "ActivityFixture.h"

#include "cloud/CloudError.h"
#include "cloud/RemoteAccounts.h"
#include "core/Clock.h"
#include "core/Defaults.h"
#include "core/EventHub.h"
#include "design/VKToast.h"
#include "panels/StorageWindow.h"
#include "run/WorkPools.h"
#include "storage/StorageCache.h"
#include "storage/StorageOverview.h"

#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QSet>
#include <atomic>
#include <condition_variable>
#include <mutex>

// A left click at `at` in the widget.
inline void clickAt(QWidget* widget, QPoint at)
{
    // `buttons` is the state after the event: left down for the press, none for the release.
    // sendEvent() delivers at once, so the handlers have run when clickAt() returns.
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

inline void pressKey(QWidget* widget, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
}

// What the fake sources of a storage test answer, and how often they were asked.
struct StorageFakes {
    // size() and quota() read the plain fields under this lock, so a test that changes one while
    // work is running has to hold it and then notify `changed`, as setCountOpen() does.
    std::mutex mutex;
    std::condition_variable changed;
    bool countOpen = true;
    std::atomic<bool> access = true;
    QSet<QString> unreadable; // paths the fake walk cannot read
    std::map<QString, std::optional<StoragePlace>> quotas; // none: fails with `failures`
    std::map<QString, QString> failures;
    // Account ids whose quota() blocks until the id is taken out and `changed` is notified.
    QSet<QString> held;
    std::atomic<int> walks = 0;
    // Goes up when size() finds `walks` at 0, so a test that wants to see another count begin has
    // to set `walks` back to 0 first.
    std::atomic<int> counts = 0;

    void setCountOpen(bool open)
    {
        std::lock_guard lock(mutex);
        countOpen = open;
        changed.notify_all();
    }
    std::optional<qint64> size(const QString& path)
    {
        // Counted before the wait below, so a test can see that a walk has begun while countOpen
        // still holds it.
        if (walks++ == 0)
            ++counts;
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return countOpen; });
        return unreadable.contains(path) ? std::nullopt : std::optional<qint64>(40'000'000'000);
    }
    StoragePlace quota(const RemoteAccount& account)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return !held.contains(account.id); });
        const auto found = quotas.find(account.id);
        // An account without an entry and one with an empty entry both fail. An id missing from
        // `failures` gives an error with an empty text.
        if (found == quotas.end() || !found->second)
            throw CloudError(failures[account.id]);
        return *found->second;
    }
};

// A Storage window over fake sources in a temporary support folder, on a fake clock.
class StorageWindowTest : public ActivityTest {
protected:
    void SetUp() override
    {
        ActivityTest::SetUp();
        Clock::replace(&clock);
        Defaults::replaceStandard(&defaults);
        defaults.set(QStringLiteral("reduceMotion"), true);
        RemoteAccounts::useSupportFolder(temp.path() + QStringLiteral("/support"));
    }
    // The window goes before the overview it was built on. Then both gates open, since a thread
    // still waiting in size() or quota() could not finish for the pools to shut down. The global
    // clock and defaults are put back while the members they point to still exist.
    void TearDown() override
    {
        window.reset();
        overview.reset();
        fakes->setCountOpen(true);
        releaseHeld();
        pools.shutdown();
        Defaults::replaceStandard(nullptr);
        Clock::replace(nullptr);
    }

    // Lets every quota held back answer, and waits until they did: each held
    // one keeps a thread of the cloud pool.
    void releaseHeld()
    {
        {
            std::lock_guard lock(fakes->mutex);
            fakes->held.clear();
            fakes->changed.notify_all();
        }
        // The lock is already released here: the woken quota() calls need the mutex, and waiting
        // for them while holding it would never end.
        pools.pool(WorkPools::Pool::cloud).waitForDone();
    }

    QString cacheFile() const { return temp.path() + QStringLiteral("/storage.json"); }

    StorageOverview::Sources sources()
    {
        // The callbacks run on other threads hold their own reference to the fakes, not to the
        // fixture.
        auto shared = fakes;
        MacStorageSources mac {QStringLiteral("/home/x"), {}, QStringLiteral("/"),
            [](const QString&) { return std::optional<VolumeInfo>(VolumeInfo {"/", "Disk", 500'000'000'000, 200'000'000'000, true, false}); },
            [] { return QStringList(); },
            [shared] { return shared->access.load(); },
            [shared](const QString& path, const QSet<QString>&) { return shared->size(path); }};
        return StorageOverview::Sources {mac, cacheFile(), [this](const QString& path) { revealed << path; },
            [] { return RemoteAccounts::all(); }, [shared](const RemoteAccount& account) { return shared->quota(account); }};
    }

    // A count of this computer made `age` seconds ago, with or without access.
    void saveCount(qint64 age, bool withAccess = true, std::optional<QString> note = std::nullopt, std::vector<StoragePlace> others = {})
    {
        // The counted parts add up to the used space, 120 + 60 + 120 = 300 GB; Mail has no size
        // and stands for a folder that could not be read.
        StoragePlace mac {QStringLiteral("mac"), StoragePlace::Kind::mac, QStringLiteral("This Mac"), QStringLiteral("Disk"),
            500'000'000'000, 300'000'000'000,
            {{QStringLiteral("documents"), QStringLiteral("Documents"), 120'000'000'000, QStringLiteral("/home/x/Documents"), 0, false, std::nullopt},
                {QStringLiteral("photos"), QStringLiteral("Photos"), 60'000'000'000, QStringLiteral("/home/x/Pictures"), 1, false, std::nullopt},
                {QStringLiteral("mail"), QStringLiteral("Mail"), std::nullopt, QStringLiteral("/home/x/.mail"), 4, false, std::nullopt},
                {QStringLiteral("system"), QStringLiteral("System and macOS"), 120'000'000'000, std::nullopt, 9, true, std::nullopt}},
            note, false};
        // Save before open(), which builds its overview on the same cacheFile(). A failed ASSERT
        // leaves this helper and not the test that called it.
        ASSERT_TRUE((StorageCache {clock.now().addSecs(-age), mac, std::move(others), withAccess}.save(cacheFile())));
    }

    static StoragePlace volume(const QString& path, const QString& name, bool network = false)
    {
        return StoragePlace {QStringLiteral("volume:") + path, StoragePlace::Kind::volume, name,
            network ? QStringLiteral("Network drive") : QStringLiteral("External drive"), 2'000'000'000'000, 1'250'000'000'000,
            {{QStringLiteral("used"), QStringLiteral("Used"), 1'250'000'000'000, path, 9, false, std::nullopt}}, std::nullopt, false};
    }

    RemoteAccount link(const CloudProvider& provider, const QString& label)
    {
        const RemoteAccount account {RemoteAccount::idFor(provider, label), provider, label};
        // save() takes the whole list, so the new account is added to what is stored. Linking the
        // same one twice would list it twice.
        std::vector<RemoteAccount> all = RemoteAccounts::all();
        all.push_back(account);
        RemoteAccounts::save(all);
        return account;
    }
    static StoragePlace driveFull(const RemoteAccount& account, qint64 used, qint64 total)
    {
        return StoragePlace {QStringLiteral("drive:") + account.id, StoragePlace::Kind::drive, account.name(), account.label, total, used,
            {{QStringLiteral("files"), QStringLiteral("Files"), used, QStringLiteral("/files"), 0, false, std::nullopt}}, std::nullopt, false};
    }

    StorageWindow& open()
    {
        // Before opening a second time, reset `window` and then `overview`; otherwise this line
        // destroys the old overview while its window still exists.
        overview = std::make_unique<StorageOverview>(pools, sources(), clock);
        window = std::make_unique<StorageWindow>(*overview);
        window->present();
        settle();
        return *window;
    }
    // Lets queued fills and finished counts and quotas come back.
    void settle()
    {
        // A count behind a closed gate and a drive in `held` can't finish, so they are not waited
        // for; anything else has to be done.
        waitUntil([&] {
            if (overview->counting() && fakes->countOpen)
                return false;
            for (const auto& [id, state] : overview->drives())
                if (state.kind == StorageOverview::DriveState::Kind::loading && !fakes->held.contains(id))
                    return false;
            return true;
        });
        // The second pass gives a turn to what the first one posted.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Every text the window shows now, labels and buttons alike.
    QStringList texts() const;
    // The section titles, as written.
    QStringList overlines() const;
    template<class T>
    QList<T*> shown() const
    {
        QList<T*> found;
        for (T* child : window->content()->findChildren<T*>())
            if (child->isVisibleTo(window.get()))
                found.push_back(child);
        return found;
    }
    QString toastText() const
    {
        // The result is empty when no toast is up.
        const QWidget* toast = window->findChild<QWidget*>(VKToast::cardID);
        return toast ? toast->accessibleName() : QString();
    }

    FakeClock clock {QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC)};
    Defaults defaults;
    WorkPools pools;
    std::shared_ptr<StorageFakes> fakes = std::make_shared<StorageFakes>();
    QStringList revealed;
    std::unique_ptr<StorageOverview> overview;
    std::unique_ptr<StorageWindow> window;
};
