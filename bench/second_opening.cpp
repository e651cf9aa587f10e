// Opening the sample folder the first time reads every file; the second time
// the analysis cache answers for all of them (goal: at least 20 times faster).
// Run bench_second_opening and divide BM_FirstOpening's time by BM_SecondOpening's.
#include "demo/DemoFolder.h"
#include "reading/AnalysisCache.h"
#include "reading/Analyzer.h"
#include "run/WorkPools.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct Sample {
    QTemporaryDir support;
    QTemporaryDir folder;
    QStringList paths;
    mutable WorkPools pools; // used by the const opening
    mutable AnalysisCache cache {SupportFolder {support.path(), false}};

    Sample()
    {
        DemoFolder::make(folder.path());
        QDirIterator it(folder.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next();
    }

    int open() const
    {
        int reads = 0;
        for (const QString& path : paths) {
            const QFileInfo info(path);
            const DariVado listed(path, DariVado::kindOf(path), info.size(), std::nullopt, info.lastModified().toUTC());
            if (cache.recall(listed))
                continue;
            ++reads;
            cache.remember(Analyzer::analyse(listed), pools.pool(WorkPools::Pool::cache));
        }
        return reads;
    }
};

Sample& sample()
{
    static Sample s;
    return s;
}

void BM_FirstOpening(benchmark::State& state)
{
    Sample& s = sample();
    for (auto _ : state) {
        state.PauseTiming();
        s.cache.reset();
        s.cache.clear();
        state.ResumeTiming();
        benchmark::DoNotOptimize(s.open());
    }
    if (const Outcome saved = s.cache.save(); !saved)
        state.SkipWithError(saved.failure.toStdString().c_str());
}
BENCHMARK(BM_FirstOpening)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SecondOpening(benchmark::State& state)
{
    Sample& s = sample();
    int reads = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.cache.reset(); // a new run: the cache comes from read-files.json
        state.ResumeTiming();
        reads = s.open();
    }
    state.counters["reads"] = reads;
}
BENCHMARK(BM_SecondOpening)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
