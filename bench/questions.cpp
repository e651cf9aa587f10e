// Finding every question of a plan of 10,000 files in 300 planned folders, with
// 100 existing folders and 24 known projects. The goal is under 100 ms for all
// kinds together; merges compare each pair of names at most once.
#include "core/Defaults.h"
#include "planning/KnownProjects.h"
#include "planning/ProjectNames.h"
#include "planning/Reasons.h"
#include "sheets/SmartQuestions.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

namespace {

using Kind = DariVado::Kind;

// The 24 and 72 in fixture() are written for this list's 24 entries. A longer or shorter list
// needs them changed too, or some clients get no unnumbered project folder or get it twice.
const QStringList clients {"Acme", "Zentro", "Halden", "Orbis", "Kalvo", "Verra", "Pellor", "Quint", "Sorrel", "Tamsin",
                           "Umbra", "Vantor", "Wexley", "Yarrow", "Brisk", "Coral", "Dunmore", "Esker", "Fenwick",
                           "Garnet", "Hollis", "Ibex", "Jovian", "Kestrel"};
// Twelve entries, so the folders 72 to 83 in fixture() take each of them once without a number.
const QStringList sorts {"Documents", "Docs", "Invoices", "Receipts", "Pictures", "Images", "Videos", "Designs",
                         "Contracts", "Proposals", "Screenshots", "Spreadsheets"};

// The buckets of the plan hold only the ids of the items, so the plan means something only beside
// the items made with it.
struct Folder {
    std::vector<DariVado> items;
    VizeVuzi plan;
    // Names of folders that already exist, apart from the folders the plan would make.
    QStringList folders;
    std::vector<KnownProjects::Project> projects;
};

Folder fixture()
{
    // The constant seed repeats the same draws on each run, which keeps timings comparable. A draw
    // added or removed below shifts the ones after it and so changes the data.
    QRandomGenerator random(7);
    Folder made;
    // Each project gets one code, from three letters of its name and its position: Acme at 0 gets
    // ACM100, Kestrel at 23 gets KES123.
    for (int i = 0; i < clients.size(); ++i)
        made.projects.push_back({clients[i], {clients[i].left(3).toUpper() + QString::number(100 + i)}});
    const Kind kinds[] = {Kind::photo, Kind::screenshot, Kind::pdf, Kind::document, Kind::image, Kind::spreadsheet,
                          Kind::presentation, Kind::video, Kind::text, Kind::archive};
    for (int i = 0; i < 10000; ++i) {
        const QString client = clients[random.bounded(int(clients.size()))];
        const QString sort = sorts[random.bounded(int(sorts.size()))];
        const Kind kind = kinds[random.bounded(int(std::size(kinds)))];
        // About one file in four starts with a client's name, as in "Acme Invoices 17"; the others
        // are just "Invoices 17". The running number keeps the paths distinct.
        const QString stem = (random.bounded(4) == 0 ? client + QLatin1Char(' ') : QString()) + sort +
                             QLatin1Char(' ') + QString::number(i);
        DariVado item(QStringLiteral("/home/user/Downloads/") + stem + QStringLiteral(".pdf"), kind, 1000, std::nullopt,
                      std::nullopt);
        // Three of the ten kinds carry text, so about 3,000 files do. The client named and the
        // letters of the code are drawn separately, and the number runs from 100 to 159, so few
        // codes belong to a known project: ACM100 does, ACM137 does not.
        if (kind == Kind::pdf || kind == Kind::document || kind == Kind::screenshot)
            item.editFindings().text = QStringLiteral("Prepared for ") + clients[random.bounded(int(clients.size()))] +
                        QStringLiteral(" under ") + clients[random.bounded(int(clients.size()))].left(3).toUpper() +
                        QString::number(100 + random.bounded(60)) + QStringLiteral(". Total 120.00, quote attached.");
        made.items.push_back(std::move(item));
    }
    // Folders 0 to 23 are "Projects / Acme" and so on, and 24 to 71 repeat the clients with a
    // number, as in "Projects / Acme24". Then 72 to 83 are the plain sorts, and 84 to 299 are
    // numbered ones such as "Documents 84".
    for (int b = 0; b < 300; ++b) {
        QString name;
        QString reason = QStringLiteral("Kinds of file");
        if (b < 72)
            name = QStringLiteral("Projects / ") + clients[b % clients.size()] + (b < 24 ? QString() : QString::number(b));
        else
            name = sorts[b % sorts.size()] + (b < 84 ? QString() : QLatin1Char(' ') + QString::number(b));
        made.plan.buckets.emplace_back(name, std::vector<QUuid> {}, QStringLiteral("folder"), b, reason);
    }
    // Deals the files out in turn, whatever their names say: file 300 goes to folder 0 again. The
    // first 100 folders get 34 files and the others 33.
    for (size_t i = 0; i < made.items.size(); ++i)
        made.plan.buckets[i % 300].itemIDs.push_back(made.items[i].id);
    // Even numbers give names such as "Invoices old 2". Odd ones pair a client with a sort, and
    // the pairs come round again after 24: both 1 and 25 give "Zentro Docs".
    for (int f = 0; f < 100; ++f)
        made.folders << (f % 2 ? clients[f % clients.size()] + QStringLiteral(" ") + sorts[f % sorts.size()]
                               : sorts[f % sorts.size()] + QStringLiteral(" old ") + QString::number(f));
    return made;
}

class Questions : public benchmark::Fixture {
public:
    // The library calls this before each run of a benchmark, outside the timed loop. The defaults
    // are put in place before the data is made, and the everyday words are asked for once here so
    // that any work of a first call is not timed.
    void SetUp(const benchmark::State&) override
    {
        Defaults::replaceStandard(&defaults);
        data = fixture();
        Planner::everydayWords();
    }
    // The installed pointer leads to a member of this fixture, so it must be withdrawn before the
    // fixture goes.
    void TearDown(const benchmark::State&) override { Defaults::replaceStandard(nullptr); }

    // The shared-files question matches against these projects and nobody's people or looks.
    Reasons::Sources known() const
    {
        Reasons::Sources sources;
        sources.known.projects = data.projects;
        return sources;
    }

    Defaults defaults;
    Folder data;
};

} // namespace

// Times one round of the six kinds of question together, the figure to hold against the 100 ms
// goal.
BENCHMARK_DEFINE_F(Questions, all)(benchmark::State& state)
{
    size_t count = 0;
    for (auto _ : state) {
        // Adding up the sizes uses every result, so the calls cannot be dropped as unused. The
        // call to known() sits inside the loop, so copying the projects counts towards this time.
        count = SmartQuestions::merges(data.plan, data.folders, true).size() +
                SmartQuestions::joins(data.plan, data.items).size() + SmartQuestions::splits(data.plan, data.items).size() +
                SmartQuestions::families(data.folders, data.projects, Planner::everydayWords()).size() +
                SmartQuestions::codes(data.items, data.projects).size() +
                SmartQuestions::shared(data.plan, data.items, 3, known()).size();
    }
    // The count comes from the last round; the rounds all work on the same data.
    state.counters["questions"] = double(count);
}

BENCHMARK_DEFINE_F(Questions, merges)(benchmark::State& state)
{
    // DoNotOptimize keeps the compiler from discarding a result nobody reads; the single
    // benchmarks below rely on it too.
    for (auto _ : state)
        benchmark::DoNotOptimize(SmartQuestions::merges(data.plan, data.folders, true));
}
BENCHMARK_DEFINE_F(Questions, joins)(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(SmartQuestions::joins(data.plan, data.items));
}
BENCHMARK_DEFINE_F(Questions, splits)(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(SmartQuestions::splits(data.plan, data.items));
}
// Works on the existing folders and the projects alone, so the size of the plan does not affect
// this time.
BENCHMARK_DEFINE_F(Questions, families)(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(SmartQuestions::families(data.folders, data.projects, Planner::everydayWords()));
}
BENCHMARK_DEFINE_F(Questions, codes)(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(SmartQuestions::codes(data.items, data.projects));
}
BENCHMARK_DEFINE_F(Questions, shared)(benchmark::State& state)
{
    // Built once before the loop, so unlike in the combined benchmark the copying is not timed
    // here.
    const Reasons::Sources sources = known();
    for (auto _ : state)
        benchmark::DoNotOptimize(SmartQuestions::shared(data.plan, data.items, 3, sources));
}

// Defining a fixture benchmark does not register it: without its line here it would compile but
// not run. No iteration count is set, so the library picks one.
BENCHMARK_REGISTER_F(Questions, all)->Unit(benchmark::kMillisecond);
BENCHMARK_REGISTER_F(Questions, merges)->Unit(benchmark::kMillisecond);
BENCHMARK_REGISTER_F(Questions, joins)->Unit(benchmark::kMillisecond);
BENCHMARK_REGISTER_F(Questions, splits)->Unit(benchmark::kMillisecond);
BENCHMARK_REGISTER_F(Questions, families)->Unit(benchmark::kMillisecond);
BENCHMARK_REGISTER_F(Questions, codes)->Unit(benchmark::kMillisecond);
BENCHMARK_REGISTER_F(Questions, shared)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Takes the library's own options, such as a filter, out of the arguments, so it has to come
    // before the benchmarks run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
