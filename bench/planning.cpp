// Planning a read folder: 1,000 / 10,000 / 100,000 records of mixed kinds, dates
// and places. The goal is under 0.2 s for 10,000 on one core, growing linearly.
#include "core/Defaults.h"
#include "planning/KnownProjects.h"
#include "planning/Planner.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

namespace {

// Builds the list from one generator with a fixed seed, so repeated calls in one build give the
// same files, and a list of 1,000 is the first 1,000 of a list of 10,000. Adding, removing or
// moving a draw changes every record after it, and timings before and after are then of different
// folders.
std::vector<DariVado> records(int count)
{
    using Kind = DariVado::Kind;
    QRandomGenerator random(42);
    // Repeats are weights: photo fills 3 of the 15 slots, so about one file in five is a photo.
    const Kind kinds[] = {Kind::photo, Kind::photo, Kind::photo, Kind::image, Kind::screenshot, Kind::pdf,
                          Kind::document, Kind::text, Kind::spreadsheet, Kind::video, Kind::audio, Kind::archive,
                          Kind::installer, Kind::code, Kind::other};
    // The last place has a country but no city, so planning also meets that case.
    const DariVado::Place places[] = {{QStringLiteral("London"), QStringLiteral("United Kingdom"), QStringLiteral("GB")},
                                      {QStringLiteral("Paris"), QStringLiteral("France"), QStringLiteral("FR")},
                                      {std::nullopt, QStringLiteral("Spain"), QStringLiteral("ES")}};
    const QString words[] = {"apollo", "budget", "Hermes", "notes", "IMG", "scan", "report", "Zephyr", "garden",
                             "invoice", "draft", "sprint"};
    const QDateTime start = QDateTime(QDate(2022, 1, 1), QTime(12, 0)).toUTC();
    std::vector<DariVado> files;
    files.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const Kind kind = kinds[random.bounded(int(std::size(kinds)))];
        const QString stem = words[random.bounded(12)] + QLatin1Char('_') + QString::number(random.bounded(5000)) +
                             QLatin1Char(' ') + words[random.bounded(12)];
        // Sizes run from 1,000 to 100,999 bytes. Dates fall within 1,095 days of the start, so the
        // last is on 31 December 2024; that span in seconds, 94,608,000, still fits an int.
        DariVado file(QStringLiteral("/home/user/Downloads/") + stem + QLatin1Char('.') + DariVado::rawValue(kind), kind,
                      1000 + random.bounded(100000), start.addSecs(random.bounded(3 * 365 * 86400)), std::nullopt);
        if (kind == Kind::photo) {
            file.editFindings().photoDate = file.created;
            // Draws 0, 1 or 2, so about a third of the photos stay without a place.
            if (random.bounded(3) > 0)
                file.editFindings().place = places[random.bounded(3)];
        }
        if (kind == Kind::screenshot)
            file.editFindings().screenshotGroup = DariVado::ScreenshotGroup(random.bounded(5));
        if (kind == Kind::pdf || kind == Kind::document)
            file.editFindings().text = QStringLiteral("Quarterly summary for ") + words[random.bounded(12)] + QStringLiteral("\nTotal 12.00");
        files.push_back(std::move(file));
    }
    return files;
}

// The records are built before the loop, so only planning is timed.
void planFolder(benchmark::State& state)
{
    const std::vector<DariVado> files = records(int(state.range(0)));
    Planner::Options options;
    options.homeCountryCode = QStringLiteral("GB");
    options.known.projects = {{"Apollo", {"APL"}}, {"Hermes", {}}};
    for (auto _ : state)
        benchmark::DoNotOptimize(Planner::plan(files, QStringLiteral("/home/user/Downloads"), options));
    // Gives the fit asked for by Complexity its n; without it the times could not be set against
    // the folder's size.
    state.SetComplexityN(state.range(0));
}

// Several rounds of each size: a single cold round of 100,000 is mostly the
// first touch of fresh memory.
BENCHMARK(planFolder)->Arg(1000)->Arg(10000)->Arg(100000)->MinTime(3)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The settings of the machine running the benchmark stay out of it.
    Defaults memory;
    // Must come before the benchmarks run; memory lives until main returns, so it outlasts every
    // round.
    Defaults::replaceStandard(&memory);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
