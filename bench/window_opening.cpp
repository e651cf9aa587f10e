// Opening a folder of 10,000 files in the main window, with nothing in the
// analysis cache: how soon the first listing is on screen (goal: within 1 s),
// how soon the window is ready to sort, the longest stall of the main thread
// while it happens (goal: under 50 ms; with the thread's own CPU time in it and
// its time waiting for a core) and the peak memory; then the same
// folder opened a second time. Run bench_window_opening; the figures are its counters.
#include "core/Defaults.h"
#include "mainwindow/MainWindow.h"
#include "reading/AnalysisCache.h"
#include "planning/Remembered.h"
#include "run/TidyRun.h"
#include "run/WorkPools.h"

#include "StallMeter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

constexpr int fileCount = 10000;

// Sleeps between events as the program's own loop does. processEvents with a
// time limit never waits for events: a loop of them kept the window's thread
// always running, so on a busy core it waited like a thread that never
// sleeps, and the stalls measured that instead of the program.
bool waitFor(const std::function<bool()>& done, int ms = 600000)
{
    QElapsedTimer timer;
    timer.start();
    QTimer look; // wakes the wait to look at `done` again
    look.start(5);
    while (!done() && timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

double peakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void BM_OpenTenThousandFiles(benchmark::State& state)
{
    QTemporaryDir support;
    QTemporaryDir folder;
    Defaults defaults;
    Defaults::replaceStandard(&defaults);
    const char* extensions[] = {"txt", "zip", "csv", "md", "dmg", "mp3", "json", "log"};
    for (int i = 0; i < fileCount; ++i) {
        QFile file(folder.path() + QStringLiteral("/file %1.%2").arg(i).arg(QLatin1String(extensions[i % 8])));
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray::number(i));
    }
    WorkPools pools;
    Remembered remembered;
    TidyRun run(pools, remembered, SupportFolder {support.path(), false});
    MainWindow window(run);
    window.show();
    QApplication::processEvents();

    for (auto _ : state) {
        for (int pass = 0; pass < 2; ++pass) {
            StallMeter meter;
            const qint64 mainCpu = StallTrace::threadCpuNs();
            QElapsedTimer clock;
            clock.start();
            qint64 listed = -1;
            const quint64 before = run.generation();
            QObject::connect(&run, &TidyRun::presented, &window, [&] {
                if (listed < 0)
                    listed = clock.elapsed();
            });
            window.open(folder.path());
            waitFor([&] { return run.generation() > before && run.phase() == TidyRun::Phase::ready; });
            const qint64 ready = clock.elapsed();
            QObject::disconnect(&run, &TidyRun::presented, &window, nullptr);
            const QString prefix = pass == 0 ? QStringLiteral("first_") : QStringLiteral("second_");
            state.counters[(prefix + QStringLiteral("listed_ms")).toStdString()] = double(listed);
            state.counters[(prefix + QStringLiteral("ready_ms")).toStdString()] = double(ready);
            state.counters[(prefix + QStringLiteral("longest_stall_ms")).toStdString()] = double(meter.longest);
            // What filled that stall: the window's own work, or waiting for a core.
            state.counters[(prefix + QStringLiteral("longest_stall_cpu_ms")).toStdString()] = meter.longestCpuMs;
            state.counters[(prefix + QStringLiteral("longest_stall_wait_ms")).toStdString()] = meter.longestWaitMs;
            // The window's own work: what a loaded machine cannot inflate.
            state.counters[(prefix + QStringLiteral("main_cpu_ms")).toStdString()] = double(StallTrace::threadCpuNs() - mainCpu) / 1e6;
        }
        state.counters["peak_MB"] = peakMegabytes();
    }
    Defaults::replaceStandard(nullptr);
}

} // namespace

BENCHMARK(BM_OpenTenThousandFiles)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
