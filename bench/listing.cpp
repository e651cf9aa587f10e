// Lists one folder of 100,000 files and 5,000 sub-folders, the size of a
// Downloads folder that was never tidied. Goal: under 1 s, and what the
// listing adds to the process (its peak over what the same process held
// before it listed anything) at most 20 MB.
#include "planning/Scanner.h"
#include "run/WorkPools.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const QTemporaryDir& fixture()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/varnok-bench-listing-XXXXXX"));
    static const bool made = [] {
        const char* extensions[] = {"pdf", "jpg", "png", "docx", "zip", "txt", "mp4", "xlsx"};
        for (int i = 0; i < 100000; ++i) {
            const QByteArray path = QFile::encodeName(dir.path() + QStringLiteral("/file %1.").arg(i))
                + extensions[i % 8];
            const int fd = open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd >= 0) {
                (void)!write(fd, "x", 1);
                close(fd);
            }
        }
        for (int i = 0; i < 5000; ++i)
            QDir(dir.path()).mkdir(QStringLiteral("Folder %1").arg(i));
        return true;
    }();
    Q_UNUSED(made);
    return dir;
}

// CPU time of every thread of the process, so a loaded machine can be told
// apart from slow code.
double processCpuMs()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

double peakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// What the process holds now, from /proc/self/status.
double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

void BM_ListFolderOf100kFiles(benchmark::State& state)
{
    // VARNOK_BENCH_FOLDER lists a folder made beforehand (to time `find` on the same one).
    const QString given = qEnvironmentVariable("VARNOK_BENCH_FOLDER");
    const QString folder = given.isEmpty() ? fixture().path() : given;
    size_t items = 0;
    size_t skipped = 0;
    WorkPools pools;
    // The same process listing nothing: everything but the listing is in place.
    const double before = residentMegabytes();
    const double cpuBefore = processCpuMs();
    for (auto _ : state) {
        const Scanner::Result result = Scanner::scan(folder, &pools.pool(WorkPools::Pool::listing));
        items = result.items.size();
        skipped = result.skipped.size();
        benchmark::DoNotOptimize(result.items.data());
    }
    state.counters["process_cpu_ms"] = (processCpuMs() - cpuBefore) / double(state.iterations());
    state.counters["items"] = double(items);
    state.counters["skipped"] = double(skipped);
    state.counters["peak_MB"] = peakMegabytes();
    state.counters["before_listing_MB"] = before;
    state.counters["listing_adds_MB"] = peakMegabytes() - before;
}

} // namespace

BENCHMARK(BM_ListFolderOf100kFiles)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
