// The tile grid over 10,000 files: showing them (layout and the tiles in
// reach), a relayout at a new width, and one scroll step of a whole screen
// including the drawing of what it shows. The grid window is 1280 × 800.
#include "views/TileGrid.h"

#include "MotionScope.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <benchmark/benchmark.h>

namespace {

// With a count of 3 the paths run from /f/Report 0.pdf to /f/Report 2.pdf; nothing here creates
// them on disk.
std::vector<DariVado> files(int count)
{
    std::vector<DariVado> items;
    items.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        items.emplace_back(QStringLiteral("/f/Report %1.pdf").arg(i), DariVado::Kind::pdf, 1, std::nullopt, std::nullopt);
        items.back().analysed = true;
    }
    return items;
}

void show(benchmark::State& state)
{
    MotionScope still(true);
    const std::vector<DariVado> items = files(int(state.range(0)));
    VizeVuzi plan;
    CentreState shown;
    // The state holds only the addresses of the list and the plan, so both are declared outside
    // the loop and outlive each grid.
    shown.items = &items;
    shown.plan = &plan;
    for (auto _ : state) {
        // Each pass gets a fresh grid, so no tiles are left from the pass before; building and
        // destroying it stay outside the measured time.
        state.PauseTiming();
        auto grid = std::make_unique<TileGrid>();
        grid->resize(1280, 800);
        state.ResumeTiming();
        grid->show(shown);
        benchmark::DoNotOptimize(grid->tileCount());
        state.PauseTiming();
        grid.reset();
        // No event loop runs here, so objects given to deleteLater() would pile up from pass to
        // pass unless their deletion events are sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

void relayout(benchmark::State& state)
{
    MotionScope still(true);
    const std::vector<DariVado> items = files(int(state.range(0)));
    VizeVuzi plan;
    CentreState shown;
    shown.items = &items;
    shown.plan = &plan;
    TileGrid grid;
    grid.resize(1280, 800);
    // Qualified because TileGrid's own show(shown) hides the one inherited from QWidget. The grid
    // must be visible, as Qt holds back a hidden widget's resize event until it is shown.
    grid.QScrollArea::show();
    grid.show(shown);
    bool wide = false;
    for (auto _ : state) {
        // The grid starts at 1280, so the first pass goes to 1000 and the second back to 1280;
        // setting an unchanged size would measure nothing.
        wide = !wide;
        grid.resize(wide ? 1000 : 1280, 800); // a window resize: every shown tile moves
        benchmark::DoNotOptimize(grid.tileCount());
    }
}

void scrollScreen(benchmark::State& state)
{
    MotionScope still(true);
    const std::vector<DariVado> items = files(int(state.range(0)));
    VizeVuzi plan;
    CentreState shown;
    shown.items = &items;
    shown.plan = &plan;
    TileGrid grid;
    grid.resize(1280, 800);
    grid.QScrollArea::show();
    grid.show(shown);
    QImage picture(1280, 800, QImage::Format_ARGB32_Premultiplied);
    QScrollBar* bar = grid.verticalScrollBar();
    int maxTiles = 0;
    for (auto _ : state) {
        const int next = bar->value() + grid.viewport()->height();
        // With a viewport of 800 and a maximum of 2000 the bar goes 0, 800, 1600, then back to 0,
        // since 2400 is past the end.
        bar->setValue(next > bar->maximum() ? 0 : next);
        QPainter painter(&picture);
        grid.viewport()->render(&painter);
        painter.end();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        maxTiles = std::max(maxTiles, grid.tileCount());
    }
    state.counters["liveTiles"] = maxTiles;
}

} // namespace

BENCHMARK(show)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(relayout)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(scrollScreen)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Set before the application object exists, because QApplication picks its platform plugin
    // while it is being constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
