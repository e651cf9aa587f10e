// Exact fingerprints of a tree of same-size files, the way the copy search runs
// them: quick prints first, then a byte-for-byte comparison where prints agree.
// VARNOK_BENCH_TREE names the tree (bench/fingerprints_vs_jdupes.sh makes one);
// VARNOK_BENCH_GROUPS, when set, receives the groups of copies found, one group
// a line, paths sorted and separated by tabs, for comparison with other tools.
#include "reading/Analyzer.h"
#include "run/WorkPools.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <map>
#include <sys/resource.h>

namespace {

std::vector<DariVado> listTree(const QString& root)
{
    std::vector<DariVado> files;
    QDirIterator it(root, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        files.emplace_back(path, DariVado::Kind::other, info.size(), std::nullopt, info.lastModified().toUTC());
    }
    return files;
}

void writeGroups(const std::vector<DariVado>& files, const QString& path)
{
    std::map<QString, QStringList> byDigest;
    for (const DariVado& file : files)
        if (file.findings().sha256)
            byDigest[*file.findings().sha256].append(file.url);
    QStringList lines;
    for (auto& [digest, paths] : byDigest) {
        if (paths.size() < 2)
            continue;
        paths.sort();
        lines.append(paths.join(QLatin1Char('\t')));
    }
    lines.sort();
    QFile out(path);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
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

void BM_FingerprintTree(benchmark::State& state)
{
    const QString root = qEnvironmentVariable("VARNOK_BENCH_TREE");
    if (root.isEmpty()) {
        state.SkipWithError("set VARNOK_BENCH_TREE to a folder of same-size files");
        return;
    }
    const std::vector<DariVado> listed = listTree(root);
    std::vector<DariVado> files;
    WorkPools pools;
    const double cpuBefore = processCpuMs();
    for (auto _ : state) {
        files = listed;
        Analyzer::fingerprintSameSizes(files, pools.pool(WorkPools::Pool::fingerprints));
    }
    // The search runs inside the program: its CPU time, not the start of this
    // process, is what compares with another tool's.
    state.counters["process_cpu_ms"] = (processCpuMs() - cpuBefore) / double(state.iterations());
    qint64 bytes = 0;
    for (const DariVado& file : listed)
        bytes += file.size;
    state.counters["files"] = double(listed.size());
    state.counters["bytes"] = double(bytes);
    if (const QString groups = qEnvironmentVariable("VARNOK_BENCH_GROUPS"); !groups.isEmpty())
        writeGroups(files, groups);
}
BENCHMARK(BM_FingerprintTree)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
