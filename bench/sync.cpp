// Times the sync engine through the real records client against a loopback
// records service: a first cycle that sends 100 list documents of 500
// entries each (goal: under 2 s and under 100 MB of memory growth), and a
// cycle with nothing changed (goal: one listing request, no send, under 50 ms),
// with an owner that numbers its documents' changes (/1) and one that does not (/0).
#include "ProcessMemory.h"
#include "ThreadClock.h"
#include "common/LoopbackRecords.h"
#include "run/WorkPools.h"
#include "securerecords/VaultAPI.h"
#include "securerecords/VaultCrypto.h"
#include "securerecords/VaultSpace.h"
#include "sync/SyncEngine.h"
#include "sync/SyncStates.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <benchmark/benchmark.h>
#include <ctime>

namespace {

constexpr int documentCount = 100;
constexpr int entriesPerDocument = 500;

QString docName(int i) { return QStringLiteral("doc-%1").arg(i, 3, 10, QLatin1Char('0')); }

SyncBody document(int index)
{
    SyncBody body;
    body.kind = SyncBody::Kind::list;
    for (int i = 0; i < entriesPerDocument; ++i) {
        const SyncJSON value(SyncJSON::Object {{QStringLiteral("folder"), SyncJSON(QStringLiteral("~/Documents/Folder %1 of %2").arg(i).arg(index))},
            {QStringLiteral("pattern"), SyncJSON(QStringLiteral("words %1 %2").arg(i).arg(index))}, {QStringLiteral("enabled"), SyncJSON(i % 2 == 0)}});
        body.list.emplace(QStringLiteral("entry-%1").arg(i), SyncItem {value, 786931200.0 + i, QStringLiteral("bench-device")});
    }
    return body;
}

// A service, an engine over it, and the documents it holds.
struct Bench {
    WorkPools pools;
    LoopbackRecords service;
    std::map<QString, SyncBody> documents;
    std::shared_ptr<SyncEngine> engine;

    Bench()
    {
        SyncWhitelist whitelist {QStringLiteral("tresk"), {}};
        for (int i = 0; i < documentCount; ++i) {
            whitelist.rules.emplace(docName(i), SyncRule {SyncBody::Kind::list, std::nullopt});
            documents.emplace(docName(i), document(i));
        }
        auto api = std::make_shared<VaultAPI>(QUrl(service.address()), QStringLiteral("tresk"), service.token);
        auto space = std::make_shared<VaultSpace>(QStringLiteral("bench-space"), VaultCrypto::makeKey(), api);
        engine = std::make_shared<SyncEngine>(space, QStringLiteral("bench-device"), whitelist, pools.pool(WorkPools::Pool::sync));
        engine->read = [this](const QString& doc) {
            const auto it = documents.find(doc);
            return it == documents.end() ? std::nullopt : std::optional(it->second);
        };
    }
    ~Bench() { pools.shutdown(); }

    // One cycle on the sync pool while this thread serves the loopback;
    // adds the processor time the cycle took on its thread.
    bool cycle()
    {
        QEventLoop loop;
        bool ok = false;
        pools.pool(WorkPools::Pool::sync).start([&] {
            const double start = threadSeconds();
            const bool worked = std::holds_alternative<SyncOutcome>(engine->syncHere());
            const double spent = threadSeconds() - start;
            QMetaObject::invokeMethod(&loop, [&, worked, spent] {
                ok = worked;
                cycleSeconds += spent;
                loop.quit();
            }, Qt::QueuedConnection);
        });
        loop.exec();
        return ok;
    }
    double cycleSeconds = 0;
};

void BM_FirstCycle(benchmark::State& state)
{
    qint64 growth = 0;
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto bench = std::make_unique<Bench>();
        ProcessMemory::resetPeak();
        const qint64 before = ProcessMemory::statusKilobytes("VmRSS:");
        state.ResumeTiming();
        const bool ok = bench->cycle();
        state.PauseTiming();
        growth = std::max(growth, ProcessMemory::statusKilobytes("VmHWM:") - before);
        cpu += bench->cycleSeconds;
        if (!ok || bench->service.memory.puts != documentCount)
            state.SkipWithError("the first cycle did not send every document");
        bench.reset();
        state.ResumeTiming();
    }
    state.counters["memory_growth_MB"] = double(growth) / 1024.0;
    state.counters["sync_thread_ms"] = cpu * 1000.0 / double(state.iterations());
}

void BM_NothingChanged(benchmark::State& state)
{
    Bench bench;
    if (state.range(0) == 1)
        bench.engine->generation = [](const QString&) { return std::optional<quint64>(0); }; // the documents never change
    if (!bench.cycle() || !bench.cycle()) // the second takes its own rows back once
        state.SkipWithError("the first cycles failed");
    const int pulls = bench.service.memory.pulls;
    const int puts = bench.service.memory.puts;
    bench.cycleSeconds = 0;
    for (auto _ : state)
        if (!bench.cycle())
            state.SkipWithError("a cycle failed");
    state.counters["listings_per_cycle"] = double(bench.service.memory.pulls - pulls) / double(state.iterations());
    state.counters["sends"] = double(bench.service.memory.puts - puts);
    state.counters["sync_thread_ms"] = bench.cycleSeconds * 1000.0 / double(state.iterations());
}

} // namespace

BENCHMARK(BM_FirstCycle)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NothingChanged)->Unit(benchmark::kMillisecond)->Iterations(100)->Arg(0)->Arg(1);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
