// The look run's memory: the main window opens a generated folder of 10,000
// mixed real-format files (pictures with text, photos, PDFs, web pages, icons,
// sounds, documents) with nothing in the analysis cache, reads it and plans it.
// Reports the process's peak memory (goal: at most 400 MiB), the time until the
// plan is ready, the longest stall of the window's thread, and the processor
// time the window's thread and the whole process spent until then.
//
//   bench_look_memory                       the benchmark (VARNOK_BENCH_FILES=N for another size,
//                                           VARNOK_BENCH_SMALL=1 for small pages, notes and icons only:
//                                           50,000 of them should be ready within 20 s on 4 cores
//                                           under 600 MB, without a stall over 50 ms)
//   bench_look_memory --make FOLDER [N]     only writes the folder, for a whole-process run:
//       /usr/bin/time -v build/varnok-dossa --look FOLDER
#include "core/Defaults.h"
#include "mainwindow/MainWindow.h"
#include "planning/Remembered.h"
#include "run/TidyRun.h"
#include "run/WorkPools.h"

#include "MixedFolder.h"
#include "StallMeter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <map>
#include <string>
#include <sys/resource.h>

namespace {

int fileCount()
{
    const int asked = qEnvironmentVariableIntValue("VARNOK_BENCH_FILES");
    return asked > 0 ? asked : 10000;
}

double peakMebibytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// User and system time of every thread of the process so far.
double processSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Processor seconds of the process's living threads, summed by thread name
// (the pools name their threads): which kind of work took the time.
std::map<std::string, double> secondsByThreadName()
{
    std::map<std::string, double> seconds;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return seconds;
    while (const dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.')
            continue;
        const std::string at = std::string("/proc/self/task/") + task->d_name;
        char name[64] = {};
        unsigned long long onCpuNs = 0;
        if (std::FILE* comm = std::fopen((at + "/comm").c_str(), "r")) {
            if (std::fgets(name, sizeof name, comm))
                name[std::strcspn(name, "\n")] = 0;
            std::fclose(comm);
        }
        if (std::FILE* stat = std::fopen((at + "/schedstat").c_str(), "r")) {
            if (std::fscanf(stat, "%llu", &onCpuNs) != 1)
                onCpuNs = 0;
            std::fclose(stat);
        }
        seconds[name] += double(onCpuNs) / 1e9;
    }
    closedir(tasks);
    return seconds;
}

// Sleeps between events as the program's own loop does. processEvents with a
// time limit never waits for events: a loop of them kept the window's thread
// spinning, counted as its processor time and took a core from the reading.
bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    QTimer look; // wakes the wait to look at `done` again
    look.start(5);
    while (!done() && timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

void BM_LookAtMixedFolder(benchmark::State& state)
{
    QTemporaryDir support;
    QTemporaryDir folder;
    Defaults defaults;
    Defaults::replaceStandard(&defaults);
    const bool small = qEnvironmentVariableIsSet("VARNOK_BENCH_SMALL");
    for (const auto& [kind, made] : MixedFolder::make(folder.path(), fileCount(), small ? MixedFolder::smallMix() : MixedFolder::mix()))
        state.counters[(QStringLiteral("files_") + kind).toStdString()] = made;
    const double beforeMiB = peakMebibytes();
    WorkPools pools;
    Remembered remembered;
    TidyRun run(pools, remembered, SupportFolder {support.path(), false});
    MainWindow window(run);
    window.show();
    QApplication::processEvents();

    for (auto _ : state) {
        StallMeter meter;
        QElapsedTimer clock;
        clock.start();
        const qint64 windowCpu = StallTrace::threadCpuNs();
        const double processCpu = processSeconds();
        const std::map<std::string, double> threadsBefore = secondsByThreadName();
        const quint64 before = run.generation();
        window.open(folder.path());
        const bool ready = waitFor([&] { return run.generation() > before && run.phase() == TidyRun::Phase::ready; }, 1800000);
        state.counters["ready_s"] = double(clock.elapsed()) / 1000.0;
        state.counters["longest_stall_ms"] = double(meter.longest);
        // A stall that is mostly waiting for a core is the machine's load, not the window's own work.
        state.counters["longest_stall_cpu_ms"] = meter.longestCpuMs;
        state.counters["longest_stall_wait_ms"] = meter.longestWaitMs;
        state.counters["window_cpu_s"] = double(StallTrace::threadCpuNs() - windowCpu) / 1e9;
        state.counters["process_cpu_s"] = processSeconds() - processCpu;
        for (const auto& [name, seconds] : secondsByThreadName()) {
            const auto before = threadsBefore.find(name);
            const double spent = seconds - (before == threadsBefore.end() ? 0.0 : before->second);
            if (spent >= 0.5)
                state.counters["cpu_s_" + name] = spent;
        }
        if (!ready)
            state.SkipWithError("the plan was not ready within 30 minutes");
        // What the window does as the plan becomes ready (its questions among
        // them) must not hold it either: the meter's next tick comes after it.
        waitFor([] { return false; }, 2000);
        state.counters["longest_stall_with_2s_after_ready_ms"] = double(meter.longest);
    }
    state.counters["peak_MiB"] = peakMebibytes();
    state.counters["peak_before_opening_MiB"] = beforeMiB;
    Defaults::replaceStandard(nullptr);
}

} // namespace

BENCHMARK(BM_LookAtMixedFolder)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 3 && std::strcmp(argv[1], "--make") == 0) {
        // Pictures with text are drawn with the desktop's fonts.
        QGuiApplication app(argc, argv);
        const int count = argc >= 4 ? std::atoi(argv[3]) : fileCount();
        const bool small = qEnvironmentVariableIsSet("VARNOK_BENCH_SMALL");
        for (const auto& [kind, made] : MixedFolder::make(QString::fromLocal8Bit(argv[2]), count, small ? MixedFolder::smallMix() : MixedFolder::mix()))
            std::printf("%s %d\n", qPrintable(kind), made);
        return 0;
    }
    TimedApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
