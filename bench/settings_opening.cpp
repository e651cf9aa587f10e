// Opens the settings window over a journal of 5,000 sorts and times it: to
// its first painted frame (as the event loop paints it) and to the History
// list filled, the first time
// (the journal read from disk) and again with the journal unchanged. The
// longest main-thread stall covers both, and memory is the growth of the
// resident set while the window is open.
#include "StallMeter.h"

#include "core/Defaults.h"
#include "moves/Journal.h"
#include "planning/Remembered.h"
#include "settings/AccountLink.h"
#include "settings/HistoryPage.h"
#include "settings/SettingsWindowController.h"

#include <QDir>
#include <QElapsedTimer>
#include <functional>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <benchmark/benchmark.h>

namespace {

constexpr int batchCount = 5000;
constexpr int movesPerBatch = 12;

double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / 1e6 : 0;
}

struct Journal5000 {
    QTemporaryDir temp {QDir::tempPath() + QStringLiteral("/varnok-bench-XXXXXX")};
    const SupportFolder support {temp.path() + QStringLiteral("/support"), false};
    const Journal journal {support};
    std::optional<Batch> touch;

    Journal5000()
    {
        QDir().mkpath(journal.folder());
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-800);
        const QString root = QStringLiteral("/home/someone/Downloads");
        for (int b = 0; b < batchCount; ++b) {
            Batch batch = Batch::make(QStringLiteral("Tidied Downloads"), root);
            batch.date = start.addSecs(qint64(b) * 3600);
            for (int i = 0; i < movesPerBatch; ++i)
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

Journal5000& journal()
{
    static Journal5000 made;
    return made;
}

// Notes the first paint of a window, as the event loop delivers it.
struct PaintSpy : QObject {
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        painted = painted || event->type() == QEvent::Paint;
        return false;
    }
};

// Shows the window (made first when `make` is given) and turns the event loop
// until it has painted and its History list is filled; the two times in ms.
// `cpu` gets the main thread's own processor time until the first paint: on a
// busy machine a stall's wall time is mostly waiting for a core.
std::pair<double, double> open(std::unique_ptr<SettingsWindowController>& window,
    const std::function<std::unique_ptr<SettingsWindowController>()>& make = {}, double* cpu = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 cpuAtStart = StallTrace::threadCpuNs();
    if (make)
        window = make();
    PaintSpy spy;
    window->installEventFilter(&spy);
    window->showWindow();
    while (!spy.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double shown = double(clock.nsecsElapsed()) / 1e6;
    if (cpu)
        *cpu = double(StallTrace::threadCpuNs() - cpuAtStart) / 1e6;
    window->removeEventFilter(&spy);
    while (window->history()->isReading())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    return {shown, double(clock.nsecsElapsed()) / 1e6};
}

// Lets the stall meter tick once, so the next stall it sees starts here.
void settle(StallMeter& stalls)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 12)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    stalls.longest = 0;
}

struct Parts {
    Defaults standard;
    Defaults shared;
    Remembered remembered;
    QThreadPool moves;
    QThreadPool background;
    AccountLink account;
    Parts()
    {
        Defaults::replaceStandard(&standard);
        Defaults::replaceShared(&shared);
        standard.set(QStringLiteral("reduceMotion"), true);
    }
    ~Parts()
    {
        background.waitForDone();
        Defaults::replaceStandard(nullptr);
        Defaults::replaceShared(nullptr);
    }
    std::unique_ptr<SettingsWindowController> make()
    {
        return std::make_unique<SettingsWindowController>(
            SettingsWindowController::Stores {journal().support, remembered.projects, moves, background}, account, SettingsHooks {});
    }
};

void report(benchmark::State& state, double shown, double filled, double grown, qint64 worstStall, double cpu)
{
    state.counters["shown_cpu_ms"] = cpu;
    state.counters["shown_ms"] = shown;
    state.counters["history_ms"] = filled;
    state.counters["longest_stall_ms"] = double(worstStall);
    state.counters["rss_growth_MB"] = grown;
    state.counters["rss_MB"] = residentMb();
}

void BM_SettingsFirstOpening(benchmark::State& state)
{
    Journal5000& j = journal();
    Parts parts;
    // The program has drawn its main window before anyone opens Settings:
    // fonts, icons and styles are loaded once, outside the timing.
    parts.make()->grab();
    double shown = 0, filled = 0, grown = 0, cpu = 0;
    qint64 worst = 0;
    StallMeter stalls;
    for (auto _ : state) {
        state.PauseTiming();
        j.forget();
        const double before = residentMb();
        settle(stalls);
        state.ResumeTiming();
        std::unique_ptr<SettingsWindowController> window;
        std::tie(shown, filled) = open(window, [&] { return parts.make(); }, &cpu);
        state.PauseTiming();
        worst = std::max(worst, stalls.longest);
        grown = std::max(grown, residentMb() - before);
        if (window->history()->batches().size() != size_t(batchCount))
            state.SkipWithError("the window did not list every batch");
        window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    report(state, shown, filled, grown, worst, cpu);
}

void BM_SettingsSecondOpening(benchmark::State& state)
{
    Parts parts;
    std::unique_ptr<SettingsWindowController> window;
    open(window, [&] { return parts.make(); }); // the first opening reads the journal
    window->close();
    double shown = 0, filled = 0, grown = 0, cpu = 0;
    qint64 worst = 0;
    StallMeter stalls;
    for (auto _ : state) {
        state.PauseTiming();
        const double before = residentMb();
        settle(stalls);
        state.ResumeTiming();
        std::tie(shown, filled) = open(window, {}, &cpu);
        state.PauseTiming();
        worst = std::max(worst, stalls.longest);
        grown = std::max(grown, residentMb() - before);
        window->close();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    report(state, shown, filled, grown, worst, cpu);
}

} // namespace

BENCHMARK(BM_SettingsFirstOpening)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SettingsSecondOpening)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    TimedApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
