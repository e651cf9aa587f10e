// The folder map's frames, offscreen: one frame at rest (two motion steps and
// the drawing of the view) for 500 to 20,000 file dots round 40 hubs, and the
// frames of a sort flight of 5,000 files. Times are the main thread's own CPU
// time per frame (the map draws on one thread), so other work on a shared
// machine does not count; the wall time is reported beside it.
#include "views/FolderMap.h"
#include "ThreadClock.h"

#include "MotionScope.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>
#include <utility>

namespace {

struct Folder {
    explicit Folder(int dots)
    {
        for (int i = 0; i < dots; ++i)
            items.emplace_back(QStringLiteral("/f/%1.txt").arg(i), DariVado::Kind::text, 1, std::nullopt, std::nullopt);
        for (int h = 0; h < 40; ++h) {
            std::vector<QUuid> ids;
            for (int i = h; i < dots; i += 40)
                ids.push_back(items[size_t(i)].id);
            plan.buckets.push_back(Bucket(QStringLiteral("Folder %1").arg(h), ids, QString(), 0, QStringLiteral("Kind")));
        }
    }
    std::vector<DariVado> items;
    VizeVuzi plan;
};

void frame(benchmark::State& state)
{
    MotionScope scope(true);
    const int dots = int(state.range(0));
    Folder folder(dots);
    FolderMap map;
    map.resize(1280, 800);
    map.show();
    map.show(folder.items, folder.plan, {});
    map.placeAllDots();
    QImage picture(1280, 800, QImage::Format_ARGB32_Premultiplied);
    double wall = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadSeconds();
        benchmark::DoNotOptimize(map.frame());
        map.viewport()->render(&picture);
        state.SetIterationTime(threadSeconds() - cpu);
        wall += timer.nsecsElapsed() / 1e6;
    }
    state.counters["wall_ms"] = wall / double(state.iterations());
    state.SetComplexityN(dots);
}

// The map while 10,000 or 50,000 files are read: motion on, the busy look
// (pulses, sweep, drifting dust), a frame every 33 ms with its paint. CPU per
// frame. Before the first plan (0) every dot swirls in view; with one (1) most
// wait in their hubs, parked there by the first frame (first_ms).
void readingFrame(benchmark::State& state)
{
    MotionScope scope(false);
    Folder folder(int(state.range(1)));
    if (state.range(0) == 0)
        folder.plan = VizeVuzi();
    FolderMap map;
    map.resize(1280, 800);
    map.show();
    map.setOnScreenOverride(true);
    map.show(folder.items, folder.plan, {});
    map.placeAllDots();
    map.setEnergy(1.0);
    QImage picture(1280, 800, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < 30; ++i) {
        const double cpu = threadSeconds();
        scope.clock.advance(33);
        map.viewport()->render(&picture);
        if (i == 0)
            state.counters["first_ms"] = (threadSeconds() - cpu) * 1000;
    }
    std::vector<double> frames;
    std::vector<double> paints;
    for (auto _ : state) {
        const double cpu = threadSeconds();
        scope.clock.advance(33);
        const double drawn = threadSeconds();
        map.viewport()->render(&picture);
        const double spent = threadSeconds() - cpu;
        frames.push_back(spent * 1000);
        paints.push_back((threadSeconds() - drawn) * 1000);
        state.SetIterationTime(spent);
    }
    std::sort(frames.begin(), frames.end());
    state.counters["p95_ms"] = frames[size_t(double(frames.size() - 1) * 0.95)];
    state.counters["worst_ms"] = frames.back();
    // The drawing alone, without the motion's steps.
    std::sort(paints.begin(), paints.end());
    double paintSum = 0;
    for (double each : paints)
        paintSum += each;
    state.counters["paint_ms"] = paintSum / double(paints.size());
    state.counters["paint_p95_ms"] = paints[size_t(double(paints.size() - 1) * 0.95)];
}

// 10,000 or 50,000 new dots arriving: the showing of the listing with its
// plan (show_ms), each slice that makes the dots and each paint after it,
// until the last is on the map. The longest of either is the figure.
void firstDots(benchmark::State& state)
{
    for (auto _ : state) {
        MotionScope scope(false);
        Folder folder(int(state.range(0)));
        FolderMap map;
        map.resize(1280, 800);
        map.show();
        map.setOnScreenOverride(true);
        QImage picture(1280, 800, QImage::Format_ARGB32_Premultiplied);
        map.viewport()->render(&picture);
        double cpu = threadSeconds();
        map.show(folder.items, folder.plan, {});
        double longestSlice = threadSeconds() - cpu;
        state.counters["show_ms"] = longestSlice * 1000;
        double longestPaint = 0;
        int slices = 1;
        while (!map.allDotsPlaced()) {
            cpu = threadSeconds();
            map.viewport()->render(&picture);
            longestPaint = std::max(longestPaint, threadSeconds() - cpu);
            cpu = threadSeconds();
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            longestSlice = std::max(longestSlice, threadSeconds() - cpu);
            ++slices;
        }
        cpu = threadSeconds();
        map.viewport()->render(&picture);
        longestPaint = std::max(longestPaint, threadSeconds() - cpu);
        state.counters["slices"] = slices;
        state.counters["longest_slice_ms"] = longestSlice * 1000;
        state.counters["longest_paint_ms"] = longestPaint * 1000;
    }
}

// A first plan coming to 10,000 or 50,000 dots that already swirl, as the
// first look's plan comes while the files are read: the showing (show_ms),
// then every turn for two seconds of frames, the plan's slices that reach the
// dots between them included (longest_turn_ms: a slice, a frame's motion or a
// paint, each its own turn of the window as in the program).
void firstPlan(benchmark::State& state)
{
    for (auto _ : state) {
        MotionScope scope(false);
        Folder folder(int(state.range(0)));
        const VizeVuzi plan = std::exchange(folder.plan, VizeVuzi());
        FolderMap map;
        map.resize(1280, 800);
        map.show();
        map.setOnScreenOverride(true);
        map.show(folder.items, folder.plan, {});
        map.placeAllDots();
        map.setEnergy(1.0);
        QImage picture(1280, 800, QImage::Format_ARGB32_Premultiplied);
        for (int i = 0; i < 10; ++i) {
            scope.clock.advance(33);
            map.viewport()->render(&picture);
        }
        double cpu = threadSeconds();
        map.show(folder.items, plan, {});
        state.counters["show_ms"] = (threadSeconds() - cpu) * 1000;
        double longestSlice = 0, longestStep = 0, longestPaint = 0;
        for (int i = 0; i < 60; ++i) {
            cpu = threadSeconds();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            longestSlice = std::max(longestSlice, threadSeconds() - cpu);
            cpu = threadSeconds();
            scope.clock.advance(33);
            longestStep = std::max(longestStep, threadSeconds() - cpu);
            cpu = threadSeconds();
            map.viewport()->render(&picture);
            longestPaint = std::max(longestPaint, threadSeconds() - cpu);
        }
        state.counters["longest_slice_ms"] = longestSlice * 1000;
        state.counters["longest_step_ms"] = longestStep * 1000;
        state.counters["longest_paint_ms"] = longestPaint * 1000;
        state.counters["placed"] = map.allDotsPlaced() ? 1 : 0;
    }
}

// Zuro of 5,000 files with motion on: frames at 30 a second from the first
// take-off to the last landing, the mover never holding a wave back.
void sortFlight(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        MotionScope scope(false);
        Folder folder(5000);
        FolderMap map;
        map.resize(1280, 800);
        map.show();
        map.setOnScreenOverride(true);
        map.show(folder.items, folder.plan, {});
        scope.clock.advance(3000);
        std::vector<QUuid> ids;
        for (const DariVado& item : folder.items)
            ids.push_back(item.id);
        bool done = false;
        map.absorb(ids, {}, {}, {}, {}, [&] { done = true; });
        QImage picture(1280, 800, QImage::Format_ARGB32_Premultiplied);
        std::vector<double> frames;
        double wall = 0;
        while (!done && frames.size() < 3000) {
            QElapsedTimer timer;
            timer.start();
            const double cpu = threadSeconds();
            scope.clock.advance(33);
            map.viewport()->render(&picture);
            frames.push_back((threadSeconds() - cpu) * 1000);
            wall += timer.nsecsElapsed() / 1e6;
        }
        state.ResumeTiming();
        std::sort(frames.begin(), frames.end());
        double sum = 0;
        for (double f : frames)
            sum += f;
        state.counters["frames"] = double(frames.size());
        state.counters["mean_ms"] = sum / double(frames.size());
        state.counters["p95_ms"] = frames[size_t(double(frames.size() - 1) * 0.95)];
        state.counters["worst_ms"] = frames.back();
        state.counters["over33"] = double(std::count_if(frames.begin(), frames.end(), [](double f) { return f > 33; }));
        state.counters["wall_mean_ms"] = wall / double(frames.size());
        state.counters["landed"] = done ? 1 : 0;
    }
}

} // namespace

BENCHMARK(frame)->Arg(500)->Arg(5000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(readingFrame)->Args({0, 10000})->Args({1, 10000})->Args({0, 50000})->Args({1, 50000})->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(firstDots)->Arg(10000)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(firstPlan)->Arg(10000)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(sortFlight)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
