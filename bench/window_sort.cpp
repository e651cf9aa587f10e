// Zuro of 10,000 planned files in the main window, with flights and then with
// reduced motion, against the mover alone on the same kind of folder: how much
// the window adds to the batch (goal: at most 20 %) and the longest stall of
// the main thread while files move (goal: under 50 ms). Every sort is put back
// before the next one; the undo's own time and longest stall are counted too.
// Run bench_window_sort; the figures are its counters.
#include "core/Defaults.h"
#include "design/VKMotion.h"
#include "mainwindow/MainWindow.h"
#include "moves/Mover.h"
#include "reading/AnalysisCache.h"
#include "planning/Remembered.h"
#include "run/TidyRun.h"
#include "run/WorkPools.h"
#include "sheets/QuestionsSheet.h"

#include "StallMeter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <memory>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

// VARNOK_BENCH_FILES sets another count for a quick look.
const int fileCount = qEnvironmentVariableIntValue("VARNOK_BENCH_FILES") > 0 ? qEnvironmentVariableIntValue("VARNOK_BENCH_FILES") : 10000;

bool waitFor(const std::function<bool()>& done, int ms = 600000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return done();
}

void fill(const QString& folder)
{
    QDir().mkpath(folder);
    const char* extensions[] = {"txt", "zip", "csv", "md", "dmg", "mp3", "json", "log"};
    for (int i = 0; i < fileCount; ++i) {
        QFile file(folder + QStringLiteral("/file %1.%2").arg(i).arg(QLatin1String(extensions[i % 8])));
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray::number(i));
    }
}

void BM_ZuroTenThousandFiles(benchmark::State& state)
{
    QTemporaryDir support;
    QTemporaryDir place;
    Defaults defaults;
    Defaults::replaceStandard(&defaults);
    QuestionsSheet::setAsks(false);
    const QString shown = place.path() + QStringLiteral("/Shown");
    const QString alone = place.path() + QStringLiteral("/Alone");
    fill(shown);
    fill(alone);

    WorkPools pools;
    Remembered remembered;
    TidyRun run(pools, remembered, SupportFolder {support.path(), false});
    // Names only: the benchmark is about moving, not reading.
    run.analyse = [](const DariVado& file) {
        DariVado read = file;
        read.analysed = true;
        return read;
    };
    run.namePlace = [](double, double) { return std::nullopt; };
    MainWindow window(run);
    window.show();
    QApplication::processEvents();

    for (auto _ : state) {
        // The mover alone, on the pairs the plan gives for the other folder.
        window.open(alone);
        waitFor([&] { return run.folder() == alone && run.phase() == TidyRun::Phase::ready; });
        std::vector<Mover::Pair> pairs;
        Mover::Names names;
        for (const VizeVuzi::Move& move : run.movesInside()) {
            pairs.push_back({move.item.url, move.folder});
            if (move.name != move.item.name())
                names[move.item.url] = move.name;
        }
        QElapsedTimer clock;
        clock.start();
        const Batch batch = Mover::perform(run.journal(), pairs, QStringLiteral("Alone"), alone, names);
        const qint64 moverMs = clock.elapsed();
        Mover::undo(run.journal(), batch);
        state.counters["mover_alone_ms"] = double(moverMs);
        state.counters["files"] = double(pairs.size());

        window.open(shown);
        waitFor([&] { return run.folder() == shown && run.phase() == TidyRun::Phase::ready; });
        for (const bool still : {false, true}) {
            Defaults::standard().set(VKMotion::reduceMotionKey, still);
            const std::string prefix = still ? "still_" : "flights_";
            if (StallTrace::shared().verbose)
                std::fprintf(stderr, "---- %ssort\n", prefix.c_str());
            auto meter = std::make_unique<StallMeter>();
            qint64 firstMoveMs = -1;
            const QMetaObject::Connection firstMove = QObject::connect(&run, &TidyRun::fileMoved, [&] {
                if (firstMoveMs < 0)
                    firstMoveMs = clock.elapsed();
            });
            clock.restart();
            window.sortPressed();
            const qint64 pressMs = clock.elapsed();
            waitFor([&] { return run.phase() == TidyRun::Phase::sorted; });
            const qint64 sortMs = clock.elapsed();
            QObject::disconnect(firstMove);
            state.counters[prefix + "window_ms"] = double(sortMs);
            state.counters[prefix + "added_percent"] = moverMs > 0 ? 100.0 * double(sortMs - moverMs) / double(moverMs) : 0.0;
            state.counters[prefix + "longest_stall_ms"] = double(meter->longest);
            state.counters[prefix + "press_ms"] = double(pressMs);
            state.counters[prefix + "first_landing_ms"] = double(firstMoveMs);
            meter.reset();
            if (StallTrace::shared().verbose)
                std::fprintf(stderr, "---- %sundo\n", prefix.c_str());
            meter = std::make_unique<StallMeter>();
            clock.restart();
            window.undoPressed();
            waitFor([&] { return run.phase() == TidyRun::Phase::ready; });
            state.counters[prefix + "undo_ms"] = double(clock.elapsed());
            state.counters[prefix + "undo_longest_stall_ms"] = double(meter->longest);
            meter.reset();
        }
    }
    Defaults::replaceStandard(nullptr);
}

} // namespace

BENCHMARK(BM_ZuroTenThousandFiles)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
