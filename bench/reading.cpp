// Reads the sample folder end to end with 1, 2, 4 and 8 reading threads and
// reports files per second and the process's peak memory. Text recognition
// dominates: every picture is read for words. The text engine is started
// before the first file, as a run does.
//
// timeEachFile reads every file alone on one thread and counts its processor
// time (the PDF reader's own process included): the best 4 and 8 threads
// could do with those files in that order, whatever the machine's load.
// VARNOK_BENCH_PER_FILE=1 prints each file's time and size (a run reads the
// smallest first).
#include "demo/DemoFolder.h"
#include "reading/Analyzer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThreadPool>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace {

std::vector<DariVado> sampleFiles()
{
    static QTemporaryDir dir;
    static std::vector<DariVado> files = [] {
        DemoFolder::make(dir.path());
        std::vector<DariVado> found;
        const QFileInfoList entries = QDir(dir.path()).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& info : entries)
            found.emplace_back(info.absoluteFilePath(), DariVado::kindOf(info.absoluteFilePath()), info.size(), std::nullopt,
                               info.lastModified().toUTC());
        return found;
    }();
    return files;
}

double peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

double processCpuMs()
{
    const auto ms = [](const timeval& time) { return double(time.tv_sec) * 1e3 + double(time.tv_usec) / 1e3; };
    rusage self {};
    rusage children {};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    return ms(self.ru_utime) + ms(self.ru_stime) + ms(children.ru_utime) + ms(children.ru_stime);
}

void readSampleFolder(benchmark::State& state)
{
    const std::vector<DariVado> files = sampleFiles();
    Analyzer::startTextEngine();
    QThreadPool pool;
    pool.setMaxThreadCount(int(state.range(0)));
    const double cpuBefore = processCpuMs();
    for (auto _ : state) {
        Analyzer::resetVisionFlags();
        for (const DariVado& file : files)
            pool.start([file] { benchmark::DoNotOptimize(Analyzer::analyse(file)); });
        pool.waitForDone();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(files.size()));
    state.counters["files"] = double(files.size());
    // The processor time of one pass, all threads and helper processes
    // together: if it grows with the threads, they get in each other's way;
    // if it stays and the pass is not faster, cores were not free.
    state.counters["cpu_ms_per_pass"] = (processCpuMs() - cpuBefore) / double(state.iterations());
    state.counters["peak_MB"] = peakMegabytes();
    state.counters["files_per_second"] = benchmark::Counter(double(state.iterations()) * double(files.size()), benchmark::Counter::kIsRate);
}

double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The processor time of the helper processes that ended and were waited for.
double childrenCpuMs()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& time) { return double(time.tv_sec) * 1e3 + double(time.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// How long `threads` threads take over files of these costs, each thread taking
// the next file of the list when it is free, as the pool hands them out.
double finishTime(const std::vector<double>& costs, int threads)
{
    std::vector<double> freeAt(size_t(threads), 0.0);
    for (const double cost : costs) {
        auto first = std::min_element(freeAt.begin(), freeAt.end());
        *first += cost;
    }
    return *std::max_element(freeAt.begin(), freeAt.end());
}

void timeEachFile(benchmark::State& state)
{
    const std::vector<DariVado> files = sampleFiles();
    Analyzer::startTextEngine();
    std::vector<double> costs;
    for (auto _ : state) {
        Analyzer::resetVisionFlags();
        costs.clear();
        for (const DariVado& file : files) {
            const double before = threadCpuMs() + childrenCpuMs();
            benchmark::DoNotOptimize(Analyzer::analyse(file));
            costs.push_back(threadCpuMs() + childrenCpuMs() - before);
        }
    }
    double total = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        total += costs[i];
        if (qEnvironmentVariableIsSet("VARNOK_BENCH_PER_FILE"))
            std::fprintf(stderr, "%9.1f ms %9lld B  %s\n", costs[i], static_cast<long long>(files[i].size), qPrintable(QFileInfo(files[i].url).fileName()));
    }
    state.counters["cpu_ms"] = total;
    state.counters["slowest_file_ms"] = *std::max_element(costs.begin(), costs.end());
    state.counters["best_speedup_4"] = total / finishTime(costs, 4);
    state.counters["best_speedup_8"] = total / finishTime(costs, 8);
    // The same in the order a run reads them, smallest first: the biggest
    // screenshot, the slowest file, then comes last and alone.
    std::vector<size_t> order(files.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&files](size_t a, size_t b) { return files[a].size < files[b].size; });
    std::vector<double> runOrder;
    for (const size_t i : order)
        runOrder.push_back(costs[i]);
    state.counters["run_order_best_speedup_4"] = total / finishTime(runOrder, 4);
    state.counters["run_order_best_speedup_8"] = total / finishTime(runOrder, 8);
}

BENCHMARK(timeEachFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

BENCHMARK(readSampleFolder)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
