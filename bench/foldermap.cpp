// One frame of the folder map (two motion steps and the drawing of the scene
// into an offscreen picture) for 500 to 20,000 file dots round 40 hubs.
#include "core/Clock.h"
#include "core/Defaults.h"
#include "views/FolderMap.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

void frame(benchmark::State& state)
{
    FakeClock clock;
    Clock::replace(&clock);
    Defaults defaults;
    Defaults::replaceStandard(&defaults);
    defaults.set(QStringLiteral("reduceMotion"), true);
    const int dots = int(state.range(0));
    std::vector<DariVado> items;
    for (int i = 0; i < dots; ++i)
        items.emplace_back(QStringLiteral("/f/%1.txt").arg(i), DariVado::Kind::text, 1, std::nullopt, std::nullopt);
    VizeVuzi plan;
    for (int h = 0; h < 40; ++h) {
        std::vector<QUuid> ids;
        for (int i = h; i < dots; i += 40)
            ids.push_back(items[size_t(i)].id);
        plan.buckets.push_back(Bucket(QStringLiteral("Folder %1").arg(h), ids, QString(), 0, QStringLiteral("Kind")));
    }
    {
        FolderMap map;
        map.resize(1280, 800);
        map.show(items, plan, {});
        QImage picture(1280, 800, QImage::Format_ARGB32_Premultiplied);
        for (auto _ : state) {
            benchmark::DoNotOptimize(map.frame());
            QPainter painter(&picture);
            map.mapScene()->render(&painter, QRectF(0, 0, 1280, 800), QRectF(0, 0, 1280, 800));
        }
    }
    state.SetComplexityN(dots);
    Defaults::replaceStandard(nullptr);
    Clock::replace(nullptr);
}

} // namespace

BENCHMARK(frame)->Arg(500)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
