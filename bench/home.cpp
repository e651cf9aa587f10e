// The home screen looking after 12 folders of 10,000 files each: the time from
// the survey's start until every row shows its counts, with the pause the
// screen leaves between folders so the tiles light up in turn and without it
// (the surveys' own work), and the longest stall of the main thread meanwhile
// (the radar draws its 30 frames a second all along). Run bench_home; the
// figures are its counters.
#include "core/Defaults.h"
#include "moves/Journal.h"
#include "panels/HomeScreen.h"
#include "planning/HomeFolders.h"
#include "run/WorkPools.h"

#include "StallMeter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

constexpr int folderCount = 12;
constexpr int fileCount = 10000;

void BM_HomeTwelveFolders(benchmark::State& state)
{
    QTemporaryDir root;
    std::vector<MainFolder> folders;
    const char* extensions[] = {"png", "jpg", "pdf", "docx", "dmg", "zip", "txt", "mp3"};
    for (int f = 0; f < folderCount; ++f) {
        const QString path = root.path() + QStringLiteral("/Folder %1").arg(f);
        QDir().mkpath(path);
        for (int i = 0; i < fileCount; ++i) {
            QFile file(path + QStringLiteral("/file %1.%2").arg(i).arg(QLatin1String(extensions[i % 8])));
            file.open(QIODevice::WriteOnly);
        }
        folders.push_back({QStringLiteral("Folder %1").arg(f), path, QStringLiteral("folder"), f * 30.0, {}});
    }
    Defaults defaults;
    Defaults::replaceStandard(&defaults);
    defaults.set(QStringLiteral("reduceMotion"), false);
    WorkPools pools;
    QTemporaryDir support;
    const Journal journal(SupportFolder {support.path(), false});

    for (auto _ : state) {
        for (const bool paced : {true, false}) {
            HomeScreen home(pools.pool(WorkPools::Pool::survey), journal, &pools.pool(WorkPools::Pool::thumbnails));
            home.showMadeUpFolders(folders);
            home.resize(1280, 774);
            home.show();
            if (!paced)
                home.pace = 0;
            QApplication::processEvents();
            int shown = 0;
            QObject::connect(&home, &HomeScreen::surveyShown, [&shown] { ++shown; });
            StallMeter meter;
            QElapsedTimer clock;
            clock.start();
            home.scanFolders();
            while (shown < folderCount && clock.elapsed() < 120000)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            const std::string prefix = paced ? "paced_" : "unpaced_";
            state.counters[prefix + "all_rows_ms"] = double(clock.elapsed());
            state.counters[prefix + "longest_stall_ms"] = double(meter.longest);
        }
    }
    Defaults::replaceStandard(nullptr);
}

} // namespace

BENCHMARK(BM_HomeTwelveFolders)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
