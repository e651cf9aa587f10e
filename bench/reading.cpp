// Reads the sample folder end to end with 1, 2, 4 and 8 reading threads and
// reports files per second and the process's peak memory. Text recognition
// dominates: every picture is read for words. The text engine is started
// before the first file, as a run does.
#include "demo/DemoFolder.h"
#include "reading/Analyzer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThreadPool>
#include <benchmark/benchmark.h>
#include <cstdio>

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

void readSampleFolder(benchmark::State& state)
{
    const std::vector<DariVado> files = sampleFiles();
    Analyzer::startTextEngine();
    QThreadPool pool;
    pool.setMaxThreadCount(int(state.range(0)));
    for (auto _ : state) {
        Analyzer::resetVisionFlags();
        for (const DariVado& file : files)
            pool.start([file] { benchmark::DoNotOptimize(Analyzer::analyse(file)); });
        pool.waitForDone();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(files.size()));
    state.counters["files"] = double(files.size());
    state.counters["peak_MB"] = peakMegabytes();
    state.counters["files_per_second"] = benchmark::Counter(double(state.iterations()) * double(files.size()), benchmark::Counter::kIsRate);
}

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
