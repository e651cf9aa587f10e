#pragma once

#include "cloud/RemoteAccounts.h"
#include "storage/MacStorage.h"
#include "storage/StorageCache.h"

#include <QObject>
#include <QString>
#include <QDateTime>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class Clock;
class WorkPools;
struct SupportFolder;

// The keeper of what the Storage window shows: the last count of this
// computer and its other volumes, read from the storage cache and counted
// afresh in the background when it is four hours old or asked for, and how
// full each linked drive is, asked at most every quarter of an hour. It lives
// on the main thread; every change is announced as EventHub::storageChanged.
class StorageOverview : public QObject {
    Q_OBJECT
public:
    // Where counts come from and go to.
    struct Sources {
        MacStorageSources mac;
        QString cache; // the storage cache file
        // Shows a segment's folder in the file manager; main thread only.
        std::function<void(const QString& path)> reveal;
        // The linked accounts, and one account's quota (throws CloudError);
        // both are called off the main thread only for the quota.
        std::function<std::vector<RemoteAccount>()> accounts;
        std::function<StoragePlace(const RemoteAccount& account)> quota;

        // This computer, the cache in the support folder, the file manager,
        // the linked accounts and their providers.
        static Sources live(const SupportFolder& support);
    };

    // One drive's state: its place, the words of its failure, or still asked.
    struct DriveState {
        enum class Kind { shown, failed, loading };
        Kind kind = Kind::loading;
        std::optional<StoragePlace> place;
        QString failure;
        bool operator==(const DriveState&) const = default;
    };
    static constexpr qint64 drivesMaxAge = 900; // seconds between two askings

    // Counts run on the pools' storage pool, quotas on its cloud pool; timing follows `clock`.
    StorageOverview(WorkPools& pools, Sources sources, Clock& clock, QObject* parent = nullptr);

    // Brings the count up to date: reads the cache the first time, and counts
    // when forced, when there is no count, or when it is no longer fresh.
    // At most one count runs; a start during a count starts no second one.
    // The drives are asked again when forced, when the linked accounts
    // changed, or when they were last asked more than 900 seconds ago.
    void start(bool force = false);
    // An account was linked or removed: the drives are asked again now.
    // Called for every EventHub::drivesChanged.
    void drivesChanged();

    // Other sources forget the count read or made from the old ones; a count
    // still running for the old cache is dropped when it ends.
    void setSources(Sources sources);

    const Sources& sources() const { return sources_; }
    const std::optional<StorageCache>& saved() const { return saved_; }
    bool counting() const { return counting_; }
    const std::map<QString, DriveState>& drives() const { return drives_; }

private:
    void count();
    void finishCount(const QString& cache, StorageCache result);
    void fetchDrives();
    void finishDrive(const QString& id, DriveState state);
    static void announce();

    WorkPools& pools_;
    Sources sources_;
    Clock& clock_;
    std::optional<StorageCache> saved_;
    bool counting_ = false;
    bool loaded_ = false;
    std::map<QString, DriveState> drives_;
    std::optional<QDateTime> online_; // when the drives were last asked
};
