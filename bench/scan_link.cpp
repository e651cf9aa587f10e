// A sibling's scan of 10,000 small files whose readings are all in the
// analysis cache, from the accepted request to the reply link (goal: under
// 2 s), the writing of the result file alone (goal: under 300 ms), and the
// peak memory of the process (goal: under 300 MB). Run bench_scan_link.
#include "core/Clock.h"
#include "reading/AnalysisCache.h"
#include "reading/PlaceNamer.h"
#include "run/WorkPools.h"
#include "suite/ScanReading.h"
#include "suite/ScanResult.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

constexpr int fileCount = 10000;

double peakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

struct Scanned {
    QTemporaryDir support;
    QTemporaryDir folder;
    QTemporaryDir results;
    WorkPools pools;
    AnalysisCache readings {SupportFolder {support.path(), false}};
    PlaceNamer places {SupportFolder {support.path(), false}};
    ScanLink::Tools tools {pools, readings, places, SupportFolder {support.path(), false}};
    ScanLink::Request request {folder.path(), QStringLiteral("varnok-mestra"), false};

    Scanned()
    {
        ScanLink::smartNames = false;
        for (int index = 0; index < fileCount; ++index) {
            QFile file(folder.path() + QStringLiteral("/note %1.txt").arg(index));
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray("A short note, number ") + QByteArray::number(index));
        }
        // The first scan reads every file and fills the cache; the timed ones read none.
        (void)ScanLink::read(request, tools);
    }
};

Scanned& scanned()
{
    static Scanned s;
    return s;
}

void BM_ScanFromRequestToReply(benchmark::State& state)
{
    Scanned& s = scanned();
    for (auto _ : state) {
        const ScanLink::ScanResult result = ScanLink::read(s.request, s.tools);
        const ScanLink::Written written = ScanLink::write(result, s.results.path() + "/Scans", Clock::shared().now());
        benchmark::DoNotOptimize(ScanLink::resultLink(s.request.reply, written.file));
        if (result.files.size() != size_t(fileCount))
            state.SkipWithError("not every file was found");
    }
    state.counters["peakMB"] = peakMegabytes();
}
BENCHMARK(BM_ScanFromRequestToReply)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ResultWriting(benchmark::State& state)
{
    Scanned& s = scanned();
    const ScanLink::ScanResult result = ScanLink::read(s.request, s.tools);
    for (auto _ : state)
        benchmark::DoNotOptimize(ScanLink::write(result, s.results.path() + "/Scans", Clock::shared().now()));
    state.counters["peakMB"] = peakMegabytes();
}
BENCHMARK(BM_ResultWriting)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
