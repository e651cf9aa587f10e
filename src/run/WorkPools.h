#pragma once

#include <QThreadPool>
#include <array>

// The one owner of the program's background threads. The app makes one and
// hands it to whatever starts background work; nothing else makes a thread
// pool. Each kind of work has its own pool of fixed size, so a flood of one
// kind (thumbnails for a big folder) never starves another (the moves).
// Destroying the object shuts every pool down and waits for it.
class WorkPools {
public:
    enum class Pool {
        reading,      // reading file contents, one file a task
        fingerprints, // quick prints and digests of same-size files
        thumbnails,   // the small pictures on screen
        cache,        // writes of the analysis cache, one at a time
        people,       // face crops for the people sheet
        names,        // clearer folder names from the language model
        listing,      // listing and sorting a folder's entries
        moves,        // carrying out and putting back batches and the folder
                      // watcher's passes, one at a time
        housekeeping, // tidying the program's own leftovers at launch
        survey,       // the home screen's quick counts of looked-after folders
        cloud,        // requests to the linked drives' providers, each
                      // waiting for its answer on its thread
        keychain,     // the keyring's jobs, one at a time on one thread that
                      // lives as long as the pools
        storage,      // counting the disk's use, one count at a time, at the
                      // lowest priority for the processor and the disk
        sync,         // keeping documents equal on the person's computers,
                      // one cycle at a time, each request waiting on its thread
        vault,        // locking files into Cofra and sending them, one file
                      // at a time
        scan,         // folder scans for sibling programs, one at a time
        scanReaders,  // the reading of those scans, apart from the window's
                      // reading, so a scan never waits behind a tidy
        account,      // the exchanges with the maker's menu-bar app, each
                      // waiting on its thread for the app's answer
    };
    static constexpr int poolCount = int(Pool::account) + 1;

    WorkPools();
    ~WorkPools();
    WorkPools(const WorkPools&) = delete;
    WorkPools& operator=(const WorkPools&) = delete;

    QThreadPool& pool(Pool which);
    // Drops the work queued on one pool that has not started (a new run makes
    // the old run's queue worthless). Work already running finishes.
    void clear(Pool which);
    // Drops the queued work of every pool that works for one run of a tidy.
    void clearRunWork();
    // Drops the work queued so far everywhere, then waits until no pool runs
    // anything, including work that running work hands on to another pool.
    // Safe to call more than once; the pools stay usable, but threads made
    // after it run at the caller's priority, so it is meant for quitting.
    void shutdown();

private:
    std::array<QThreadPool, poolCount> pools_;
};
