#include "run/WorkPools.h"

#include "platform/MemoryUse.h"
#include "platform/LoopTurn.h"
#include "platform/PainterThreads.h"
#include "platform/ThreadPriority.h"

#include <QThread>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

int cores() { return std::max(2, QThread::idealThreadCount()); }

// A scan reads beside whatever the person is doing: a few threads, never the machine.
int scanReaderCount()
{
    const int count = QThread::idealThreadCount();
    if (count < 4)
        return 2;
    return count < 8 ? count / 2 : 4;
}

// Sized so the pools together keep every core busy without one of them
// hogging the machine: work that writes one file or talks to one service gets
// a single thread, so its writes and requests stay in order.
int sizeOf(WorkPools::Pool pool)
{
    using P = WorkPools::Pool;
    switch (pool) {
    case P::reading:
    case P::fingerprints:
    case P::listing:
        return cores();
    case P::thumbnails:
        return std::max(2, cores() / 2);
    case P::people:
    case P::survey:
        return 2;
    case P::cloud:
        return 4;
    case P::cache:
    case P::names:
    case P::moves:
    case P::housekeeping:
    case P::keychain:
    case P::storage:
    case P::sync:
    case P::vault:
    case P::scan:
        return 1;
    case P::scanReaders:
        return scanReaderCount();
    case P::account:
        return 2;
    }
    return 1;
}

const char* nameOf(WorkPools::Pool pool)
{
    static constexpr std::array<const char*, WorkPools::poolCount> names {
        "reading", "fingerprints", "thumbnails", "cache", "people", "names", "listing", "moves", "housekeeping", "survey", "cloud",
        "keychain", "storage", "sync", "vault", "scan", "scanReaders", "account"};
    return names[size_t(pool)];
}

// Background pools give way to the window's thread: on a busy machine the
// reading slows down, not the window's answers. The listing and the moves keep
// their pace: the person waits for the one and watches the other. So does the
// cache writer, which holds a lock the window's thread takes for every file read.
bool givesWay(WorkPools::Pool pool)
{
    using P = WorkPools::Pool;
    return pool != P::moves && pool != P::listing && pool != P::cache && pool != P::keychain;
}

constexpr int givingWaySteps = 10;

// The scheduler's shortest turns are a tenth of a millisecond, its usual
// ones a few milliseconds.
constexpr int windowTurnMicroseconds = 500;

// A storage count reads the whole home folder, and nobody waits for it: it
// takes only what the processor and the disk have left over.
void giveWay(WorkPools::Pool pool)
{
    if (pool == WorkPools::Pool::storage) {
        ThreadPriority::lowerCurrentThread(19);
        ThreadPriority::idleInputOutput();
    } else {
        ThreadPriority::lowerCurrentThread(givingWaySteps);
    }
}

// How a pool's thread sets itself up: a giving-way one lowers itself; one
// doing work the person waits on keeps the window's priority but takes the
// usual turns, so the window's wake-ups still come first.
void settle(WorkPools::Pool pool)
{
    if (givesWay(pool))
        giveWay(pool);
    else
        ThreadPriority::usualTurnsForCurrentThread();
}

// A new thread takes the priority and the turns of the thread that makes it,
// and a pool makes its threads from whichever thread hands it work, usually
// the window's. So each pool makes all its threads at once, each settling
// itself as its first act, and keeps them: no pool thread is made later with
// the window's priority or turns.
void makeThreads(QThreadPool& pool, WorkPools::Pool which)
{
    struct Gate {
        std::mutex mutex;
        std::condition_variable allCame;
        int came = 0;
    };
    auto gate = std::make_shared<Gate>();
    const int count = pool.maxThreadCount();
    pool.setExpiryTimeout(-1);
    for (int i = 0; i < count; ++i) {
        pool.start([gate, count, which] {
            settle(which);
            std::unique_lock<std::mutex> lock(gate->mutex);
            ++gate->came;
            gate->allCame.notify_all();
            // Each task holds its thread until all have come, so each lands on a thread of its own.
            gate->allCame.wait_for(lock, std::chrono::seconds(2), [&] { return gate->came >= count; });
        });
    }
}

} // namespace

WorkPools::WorkPools()
{
    // Before the threads: what they free must go back to the system, or a big
    // folder's pictures stay in the process long after they were read.
    MemoryUse::returnFreedBlocks();
    // The window's thread wakes hundreds of times a second for a moment's
    // work; on a busy machine it waited out the turn of whatever ran on its
    // core, its own background threads included, each time. In short turns it
    // is handed the core as it wakes. The helper of Qt's pool below inherits
    // them; the pools' threads take the usual turns.
    ThreadPriority::shortTurnsForCurrentThread(windowTurnMicroseconds);
    // The painter split every big fill, long line and picture conversion across
    // Qt's own pool and slept until all the pieces were drawn. On a busy machine
    // each piece waited for a core first, so the window's thread slept longer
    // than the drawing took, its own core idle: every thread draws its own.
    PainterThreads::keepOnCallingThread();
    // The work the pools hand back comes in slices that stop once the
    // window's turn has had its share.
    LoopTurn::follow();
    // Whatever still hands work to Qt's pool gets one helper, made here from
    // the window's thread and kept: a helper thread takes the priority of the
    // thread that makes it, and Qt made it anew after half a minute idle, at
    // times from a reading thread that gives way to everything.
    QThreadPool& painterHelper = *QThreadPool::globalInstance();
    painterHelper.setMaxThreadCount(1);
    painterHelper.setExpiryTimeout(-1);
    painterHelper.waitForDone(); // a waited-for pool lets its threads go
    painterHelper.start([] {});
    for (int i = 0; i < poolCount; ++i) {
        QThreadPool& each = pools_[size_t(i)];
        each.setMaxThreadCount(sizeOf(Pool(i)));
        each.setObjectName(QString::fromLatin1(nameOf(Pool(i))));
        // The keyring library hands its jobs to the thread that started its
        // first one: kept, that thread stays for the life of the program.
        makeThreads(each, Pool(i));
    }
}

WorkPools::~WorkPools() { shutdown(); }

QThreadPool& WorkPools::pool(Pool which) { return pools_[size_t(which)]; }

void WorkPools::clear(Pool which) { pool(which).clear(); }

void WorkPools::clearRunWork()
{
    for (Pool which : {Pool::reading, Pool::fingerprints, Pool::thumbnails, Pool::people, Pool::names, Pool::listing})
        clear(which);
}

void WorkPools::shutdown()
{
    for (QThreadPool& each : pools_)
        each.clear();
    // Work running in one pool may hand more to another that was already
    // waited for (a reading that schedules a cache write), so wait again
    // until every pool is found idle after a round of waits.
    const auto busy = [this] {
        return std::any_of(pools_.begin(), pools_.end(), [](const QThreadPool& each) { return each.activeThreadCount() > 0; });
    };
    do {
        for (QThreadPool& each : pools_)
            each.waitForDone();
    } while (busy());
}
