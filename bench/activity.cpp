// Opens the activity window over a journal of 1,000 sorts of 20 files and one
// sort of 100,000 files, and times it to its first painted frame: cold (the
// journal read from disk) and warm (the journal's listing cached). Memory is
// the growth of the resident set while the window is open.
#include "moves/Journal.h"
#include "panels/ActivityWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <benchmark/benchmark.h>

namespace {

constexpr int batchCount = 1000;
constexpr int movesPerBatch = 20;
constexpr int bigBatchMoves = 100000;

// Resident set size in MB, from /proc/self/statm.
double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / 1e6 : 0;
}

struct Journal1000 {
    QTemporaryDir temp {QDir::tempPath() + QStringLiteral("/varnok-bench-XXXXXX")};
    std::optional<Batch> touch;
    const Journal journal {SupportFolder {temp.path() + QStringLiteral("/support"), false}};

    Journal1000()
    {
        QDir().mkpath(journal.folder());
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-400);
        const QString root = QStringLiteral("/home/someone/Downloads");
        for (int b = 0; b <= batchCount; ++b) {
            Batch batch = Batch::make(QStringLiteral("Tidied Downloads"), root);
            batch.date = start.addSecs(qint64(b) * 3600);
            const int moves = b == batchCount ? bigBatchMoves : movesPerBatch;
            for (int i = 0; i < moves; ++i)
                batch.moves.push_back({root + QStringLiteral("/file %1-%2.pdf").arg(b).arg(i),
                    root + QStringLiteral("/Documents/2025/file %1-%2.pdf").arg(b).arg(i), true});
            journal.save(batch);
            if (b == 0)
                touch = batch;
        }
    }
    // Saving one batch again empties the journal's listing cache.
    void forget() { journal.save(*touch); }
};

Journal1000& journal()
{
    static Journal1000 made;
    return made;
}

void openAndPaint(benchmark::State& state, bool cold)
{
    Journal1000& j = journal();
    QThreadPool pool;
    double grown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (cold)
            j.forget();
        const double before = residentMb();
        state.ResumeTiming();
        auto window = std::make_unique<ActivityWindow>(pool, j.journal);
        window->present();
        const QPixmap frame = window->grab(); // the first painted frame
        benchmark::DoNotOptimize(frame.cacheKey());
        state.PauseTiming();
        grown = std::max(grown, residentMb() - before);
        if (window->batches().size() != size_t(batchCount + 1))
            state.SkipWithError("the window did not list every batch");
        window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rss_growth_MB"] = grown;
    state.counters["rss_MB"] = residentMb();
}

void BM_ActivityWindowFirstPaintCold(benchmark::State& state) { openAndPaint(state, true); }
void BM_ActivityWindowFirstPaintWarm(benchmark::State& state) { openAndPaint(state, false); }

} // namespace

BENCHMARK(BM_ActivityWindowFirstPaintCold)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ActivityWindowFirstPaintWarm)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
