// Moves 10,000 small files (VARNOK_BENCH_FILES) into 20 folders as one
// journaled batch, and puts them back. bench/mover_vs_mv.sh runs this beside
// plain `mv` on the same disk and prints the ratio. VARNOK_BENCH_DIR picks the
// disk (default: the temp folder).
#include "moves/Journal.h"
#include "moves/Mover.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <unistd.h>

namespace {

const int fileCount = qEnvironmentVariableIntValue("VARNOK_BENCH_FILES") > 0 ? qEnvironmentVariableIntValue("VARNOK_BENCH_FILES") : 10000;
constexpr int folderCount = 20;

struct Scene {
    QTemporaryDir temp;
    QString root;
    std::vector<Mover::Pair> pairs;

    Scene()
        : temp(qEnvironmentVariable("VARNOK_BENCH_DIR", QDir::tempPath()) + QStringLiteral("/varnok-bench-XXXXXX"))
    {
        root = temp.path() + QStringLiteral("/root");
        QDir().mkpath(root + QStringLiteral("/in"));
        for (int i = 0; i < fileCount; ++i) {
            const QString path = root + QStringLiteral("/in/file%1.txt").arg(i, 5, 10, QLatin1Char('0'));
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray::number(i));
            pairs.push_back({path, root + QStringLiteral("/out/folder%1").arg(i % folderCount)});
        }
    }
    Journal journal() const { return Journal(SupportFolder {temp.path() + QStringLiteral("/support"), false}); }
};

// Scenes are made and removed while the clock is paused: removing 100,000
// files takes longer than moving them.
void BM_MoveBatch(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        ::sync(); // as the script does before timing mv
        state.ResumeTiming();
        const Batch batch = Mover::perform(scene->journal(), scene->pairs, QStringLiteral("Bench"), scene->root);
        state.PauseTiming();
        if (batch.movedCount() != fileCount)
            state.SkipWithError("not every file moved");
        scene.reset();
        state.ResumeTiming();
    }
}

void BM_UndoBatch(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        const Batch batch = Mover::perform(scene->journal(), scene->pairs, QStringLiteral("Bench"), scene->root);
        ::sync();
        state.ResumeTiming();
        const auto result = Mover::undo(scene->journal(), batch);
        state.PauseTiming();
        if (int(result.restored.size()) != fileCount)
            state.SkipWithError("not every file came back");
        scene.reset();
        state.ResumeTiming();
    }
}

// One journal write of a 10,000-move batch: what each checkpoint costs, and
// why checkpoints thin out on long lists.
void BM_JournalSave(benchmark::State& state)
{
    Scene scene;
    Batch batch = Batch::make(QStringLiteral("Bench"), scene.root);
    for (const Mover::Pair& pair : scene.pairs)
        batch.moves.push_back({pair.file, pair.folder + pair.file.mid(pair.file.lastIndexOf(QLatin1Char('/'))), true});
    const Journal journal = scene.journal();
    for (auto _ : state)
        journal.save(batch);
}

} // namespace

BENCHMARK(BM_JournalSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveBatch)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UndoBatch)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
