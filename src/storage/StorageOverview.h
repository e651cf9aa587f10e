#pragma once

#include "storage/MacStorage.h"
#include "storage/StorageCache.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class Clock;
class WorkPools;
struct SupportFolder;

// The keeper of what the Storage window shows: the last count of this
// computer and its other volumes, read from the storage cache and counted
// afresh in the background when it is four hours old or asked for. It lives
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

        // This computer, the cache in the support folder, the file manager.
        static Sources live(const SupportFolder& support);
    };

    // Counts run on the pools' storage pool; timing follows `clock`.
    StorageOverview(WorkPools& pools, Sources sources, Clock& clock, QObject* parent = nullptr);

    // Brings the count up to date: reads the cache the first time, and counts
    // when forced, when there is no count, or when it is no longer fresh.
    // At most one count runs; a start during a count starts no second one.
    void start(bool force = false);

    // Other sources forget the count read or made from the old ones; a count
    // still running for the old cache is dropped when it ends.
    void setSources(Sources sources);

    const Sources& sources() const { return sources_; }
    const std::optional<StorageCache>& saved() const { return saved_; }
    bool counting() const { return counting_; }

private:
    void count();
    void finishCount(const QString& cache, StorageCache result);
    static void announce();

    WorkPools& pools_;
    Sources sources_;
    Clock& clock_;
    std::optional<StorageCache> saved_;
    bool counting_ = false;
    bool loaded_ = false;
};
