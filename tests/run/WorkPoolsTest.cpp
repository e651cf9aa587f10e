#include "run/WorkPools.h"

#include "platform/ThreadPriority.h"

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QThreadPool>
#include <atomic>
#include <memory>

namespace {

using Pool = WorkPools::Pool;

TEST(WorkPools, WorkThatWritesOneFileOrTalksToOneServiceRunsOneAtATime)
{
    WorkPools pools;
    for (Pool single : {Pool::cache, Pool::names, Pool::moves, Pool::housekeeping})
        EXPECT_EQ(pools.pool(single).maxThreadCount(), 1);
    EXPECT_GE(pools.pool(Pool::reading).maxThreadCount(), 2);
    EXPECT_NE(&pools.pool(Pool::reading), &pools.pool(Pool::thumbnails));
}

TEST(WorkPools, ClearDropsQueuedWorkButLetsRunningWorkFinish)
{
    WorkPools pools;
    QSemaphore started, release;
    std::atomic<int> ran {0};
    QThreadPool& moves = pools.pool(Pool::moves);
    moves.start([&] {
        started.release();
        release.acquire();
        ++ran;
    });
    started.acquire();
    for (int i = 0; i < 5; ++i)
        moves.start([&] { ++ran; });
    pools.clear(Pool::moves);
    release.release();
    moves.waitForDone();
    EXPECT_EQ(ran.load(), 1);
}

TEST(WorkPools, ShutdownWaitsForWorkHandedOnToAnotherPool)
{
    WorkPools pools;
    std::atomic<bool> secondDone {false};
    QSemaphore started, release;
    // The housekeeping pool comes last, so the hand-over lands in a pool
    // that the first round has already waited for.
    pools.pool(Pool::housekeeping).start([&] {
        started.release();
        release.acquire();
        pools.pool(Pool::reading).start([&] { secondDone = true; });
    });
    started.acquire();
    // Shutdown drops waiting work, so the hand-over must come after the reading
    // pool was cleared: a task waiting behind the busy housekeeping thread lets
    // it go when shutdown drops that task, which happens after the reading pool's turn.
    struct ReleaseWhenDropped {
        QSemaphore* semaphore;
        ~ReleaseWhenDropped() { semaphore->release(); }
    };
    pools.pool(Pool::housekeeping).start([drop = std::make_shared<ReleaseWhenDropped>(&release)] {});
    pools.shutdown();
    EXPECT_EQ(pools.pool(Pool::housekeeping).activeThreadCount(), 0);
    EXPECT_TRUE(secondDone.load());
}

TEST(WorkPools, BackgroundWorkGivesWayToTheWindowButTheListingTheCacheAndTheMovesDoNot)
{
    WorkPools pools;
    const int window = ThreadPriority::currentNiceLevel();
    // More tasks than threads, so later tasks run on threads the pool already made.
    for (Pool each : {Pool::reading, Pool::thumbnails, Pool::cache, Pool::listing, Pool::moves}) {
        QThreadPool& pool = pools.pool(each);
        std::atomic<int> normal {0};
        std::atomic<int> lowered {0};
        for (int i = 0; i < 3 * pool.maxThreadCount(); ++i)
            pool.start([&] { ++(ThreadPriority::currentNiceLevel() > window ? lowered : normal); });
        pool.waitForDone();
        const bool givesWay = each != Pool::moves && each != Pool::listing && each != Pool::cache;
        EXPECT_EQ(lowered.load() > 0, givesWay && window < 19) << pool.objectName().toStdString();
        EXPECT_EQ(normal.load() > 0, !givesWay || window >= 19) << pool.objectName().toStdString();
    }
}

// Work handed to Qt's shared pool runs at the window's priority even when a
// reading thread, which gives way, was the one to hand it over.
TEST(WorkPools, ThePaintersHelperKeepsTheWindowsPriority)
{
    WorkPools pools;
    const int window = ThreadPriority::currentNiceLevel();
    std::atomic<int> helperNice {-1};
    QSemaphore done;
    pools.pool(Pool::reading).start([&] {
        QThreadPool::globalInstance()->start([&] {
            helperNice = ThreadPriority::currentNiceLevel();
            done.release();
        });
    });
    ASSERT_TRUE(done.tryAcquire(1, 10000));
    EXPECT_EQ(helperNice.load(), window);
    EXPECT_EQ(QThreadPool::globalInstance()->expiryTimeout(), -1);
}

// The window's thread runs in short turns, so it gets the core as it wakes;
// so does the helper of Qt's shared pool. The pools' threads keep the usual
// turns, or they would take the core back as soon.
TEST(WorkPools, TheWindowAndThePaintersHelperRunInShortTurnsAndThePoolsInTheUsualOnes)
{
    WorkPools pools;
    const int window = ThreadPriority::currentTurnMicroseconds();
    if (window == 0)
        GTEST_SKIP() << "this kernel does not tell the length of a thread's turns";
    EXPECT_EQ(window, 500);
    std::atomic<int> helper {0};
    QSemaphore done;
    QThreadPool::globalInstance()->start([&] {
        helper = ThreadPriority::currentTurnMicroseconds();
        done.release();
    });
    ASSERT_TRUE(done.tryAcquire(1, 10000));
    EXPECT_EQ(helper.load(), window);
    for (Pool each : {Pool::reading, Pool::listing, Pool::moves}) {
        std::atomic<int> turn {0};
        pools.pool(each).start([&] { turn = ThreadPriority::currentTurnMicroseconds(); });
        pools.pool(each).waitForDone();
        EXPECT_GT(turn.load(), window) << pools.pool(each).objectName().toStdString();
    }
}

} // namespace
