// Times the 600 s tick of the sync across computers when nothing changed,
// over a support folder with a journal of 10,000 batches and 500 rules,
// against the tests' loopback records service: the window thread's share
// (this computer's summary, the scheduling; goal under 30 ms) and the
// engine's idle cycle on the sync thread (goal: no send).
#include "common/LoopbackRecords.h"
#include "ThreadClock.h"
#include "core/Clock.h"
#include "core/Defaults.h"
#include "moves/Batch.h"
#include "moves/Journal.h"
#include "planning/RuleStore.h"
#include "run/WorkPools.h"
#include "securerecords/GrantStore.h"
#include "securerecords/VaultAPI.h"
#include "securerecords/VaultCrypto.h"
#include "securerecords/VaultDestination.h"
#include "securerecords/VaultSpace.h"
#include "storage/StorageCache.h"
#include "storage/StorageOverview.h"
#include "sync/MacSync.h"
#include "sync/SyncCoding.h"
#include "sync/SyncStates.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <ctime>

namespace {

constexpr int batchCount = 10000;
constexpr int ruleCount = 500;

// A support folder as a person who sorted for years has it, the service
// over it, started and past its first syncs.
struct Bench {
    QTemporaryDir dir;
    SupportFolder support {dir.path() + QStringLiteral("/Support"), false};
    Defaults defaults;
    FakeClock clock;
    WorkPools pools;
    LoopbackRecords records;
    std::unique_ptr<StorageOverview> overview;
    std::unique_ptr<MacSync> sync;

    Bench()
    {
        records.memory.now = [tick = std::make_shared<std::atomic<double>>(SyncCoding::now())] { return tick->fetch_add(1.0); };
        const Journal journal(support);
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-900);
        for (int i = 0; i < batchCount; ++i) {
            Batch batch = Batch::make(QStringLiteral("Sorted"), QStringLiteral("/home/u/Downloads"));
            batch.date = start.addSecs(qint64(i) * 7700);
            for (int m = 0; m < 3; ++m)
                batch.moves.push_back({QStringLiteral("/home/u/Downloads/f%1-%2.pdf").arg(i).arg(m),
                    QStringLiteral("/home/u/Downloads/Invoices/f%1-%2.pdf").arg(i).arg(m), true});
            journal.save(batch);
        }
        std::vector<Rule> rules;
        for (int i = 0; i < ruleCount; ++i) {
            Rule rule;
            rule.pattern = QStringLiteral("invoice %1").arg(i);
            rule.folder = QStringLiteral("/home/u/Documents/Bills %1").arg(i);
            rules.push_back(rule);
        }
        RuleStore store(support);
        store.setRules(rules);
        store.setWatchedFolders({QStringLiteral("/home/u/Downloads"), QStringLiteral("/home/u/Desktop")});

        // A fresh saved count, so the summary's sizes do not follow the disk's every byte.
        StorageOverview::Sources storage = StorageOverview::Sources::live(support);
        storage.cache = support.file(QStringLiteral("storage.json"));
        storage.accounts = [] { return std::vector<RemoteAccount>(); };
        StoragePlace mac;
        mac.id = QStringLiteral("mac");
        mac.name = QStringLiteral("This Mac");
        mac.total = 500'000'000'000;
        mac.used = 300'000'000'000;
        mac.segments = {{QStringLiteral("documents"), QStringLiteral("Documents"), 120'000'000'000, std::nullopt, 0, false, std::nullopt}};
        StorageCache {clock.now(), mac, {}, true}.save(storage.cache);
        overview = std::make_unique<StorageOverview>(pools, storage, clock);
        overview->start();

        auto destination = std::make_shared<VaultDestination>(QStringLiteral("tresk"), QStringLiteral("varnok-tresk"),
                                                               std::make_shared<MemoryGrantStore>());
        sync = std::make_unique<MacSync>(MacSync::Sources::live(support, overview.get(), destination, defaults),
                                         pools.pool(WorkPools::Pool::sync), clock);
        sync->start(std::make_shared<VaultSpace>(QStringLiteral("bench-space"), VaultCrypto::makeKey(),
                        std::make_shared<VaultAPI>(QUrl(records.address()), QStringLiteral("tresk"), records.token)),
            std::nullopt, nullptr, std::make_shared<SyncMemoryState>());
        settle(0);
        settle(MacSync::tickMs); // the second takes its own rows back once
    }
    ~Bench()
    {
        sync.reset();
        overview.reset();
        pools.shutdown();
    }

    // Moves the clock, then serves the loopback until the cycle it started ended.
    double settle(qint64 ms)
    {
        const double start = threadSeconds();
        clock.advance(ms);
        const double spent = threadSeconds() - start;
        QThreadPool& pool = pools.pool(WorkPools::Pool::sync);
        while (pool.activeThreadCount() > 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::usleep(200);
        }
        QCoreApplication::processEvents();
        return spent;
    }

    // One engine cycle on the sync pool; its time on that thread.
    double idleCycle()
    {
        QEventLoop loop;
        double spent = 0;
        SyncEngine* engine = sync->engine();
        pools.pool(WorkPools::Pool::sync).start([&] {
            const double start = threadSeconds();
            engine->syncHere();
            const double took = threadSeconds() - start;
            QMetaObject::invokeMethod(&loop, [&, took] {
                spent = took;
                loop.quit();
            }, Qt::QueuedConnection);
        });
        loop.exec();
        return spent;
    }
};

void BM_TickNothingChanged(benchmark::State& state)
{
    Bench bench;
    const int puts = bench.records.memory.puts;
    double mainThread = 0;
    for (auto _ : state)
        mainThread += bench.settle(MacSync::tickMs);
    state.counters["main_thread_ms"] = mainThread * 1000.0 / double(state.iterations());
    state.counters["sends"] = double(bench.records.memory.puts - puts);
    // What a copy of the journal's cached batches costs: the summary reads them again only when the journal changed.
    const double start = threadSeconds();
    for (int i = 0; i < 20; ++i)
        benchmark::DoNotOptimize(Journal(bench.support).all());
    state.counters["journal_copy_ms"] = (threadSeconds() - start) * 1000.0 / 20;
}

void BM_EngineIdleCycle(benchmark::State& state)
{
    Bench bench;
    const int puts = bench.records.memory.puts;
    double syncThread = 0;
    for (auto _ : state)
        syncThread += bench.idleCycle();
    state.counters["sync_thread_ms"] = syncThread * 1000.0 / double(state.iterations());
    state.counters["sends"] = double(bench.records.memory.puts - puts);
}

} // namespace

BENCHMARK(BM_TickNothingChanged)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_EngineIdleCycle)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
