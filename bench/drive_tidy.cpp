// Measures a big tidy of a drive folder: 2,000 files at the top of a loopback
// Google Drive that answers at once, moved into 20 folders the batch makes.
// Prints the run's total time, the time per move over the first and the last
// hundred moves, the time the journal's writes of such a run take (the same
// writes replayed alone), their share of the run, and the peak memory growth;
// with VARNOK_BENCH_REWRITE set, also the time a full rewrite of the batch
// before every move would take.
// Usage: bench_drive_tidy [FILES]
#include "ProcessMemory.h"
#include "cloud/RemoteAccounts.h"
#include "cloud/RemoteCatalog.h"
#include "cloud/RemoteMover.h"
#include "common/GoogleDriveServer.h"
#include "common/LinkedDrive.h"
#include "core/Defaults.h"
#include "moves/Journal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int folders = 20;
constexpr int window = 100;

double averageGap(const std::vector<qint64>& times, size_t from, size_t to)
{
    if (to <= from + 1 || to > times.size())
        return 0;
    return double(times[to - 1] - times[from]) / double(to - from - 1) / 1e6;
}

// The journal's writes of such a run, replayed alone: the batch file with the
// first move, a log line before each move and two after it, the batch file
// again after every 25th move and at the end.
double journalMilliseconds(const Journal& journal, const Batch& done)
{
    Batch batch = done;
    batch.id = QUuid::createUuid();
    batch.moves.clear();
    batch.remote->steps.clear();
    std::optional<Journal::Run> run;
    QElapsedTimer timer;
    timer.start();
    for (size_t i = 0; i < done.moves.size(); ++i) {
        batch.moves.push_back(done.moves[i]);
        batch.moves.back().done = false;
        batch.remote->steps.emplace_back();
        if (!run) {
            (void)journal.save(batch);
            if (auto begun = Journal::Run::begin(journal, batch.id))
                run.emplace(std::move(*begun));
        } else {
            run->move(i, batch.moves.back());
        }
        batch.moves.back().done = true;
        batch.remote->steps.back() = done.remote->steps[i];
        if (run) {
            run->step(i, *batch.remote->steps.back());
            run->done(i);
        }
        if (batch.moves.size() % 25 == 0)
            (void)journal.checkpoint(batch);
    }
    (void)journal.save(batch);
    if (run)
        run->end();
    return timer.nsecsElapsed() / 1e6;
}

// The same run had it rewritten the whole batch file before every move.
double rewriteMilliseconds(const Journal& journal, const Batch& done)
{
    Batch batch = done;
    batch.id = QUuid::createUuid();
    batch.moves.clear();
    batch.remote->steps.clear();
    QElapsedTimer timer;
    timer.start();
    for (size_t i = 0; i < done.moves.size(); ++i) {
        batch.moves.push_back(done.moves[i]);
        batch.remote->steps.push_back(done.remote->steps[i]);
        (void)journal.checkpoint(batch);
    }
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    // The account's tokens stay in memory: the person's keyring is never touched.
    qputenv("VARNOK_BUNDLE_ID", "com.varnok.tresk.bench");
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? std::max(folders, std::atoi(argv[1])) : 2'000;
    Defaults settings;
    Defaults::replaceStandard(&settings);
    QTemporaryDir support;
    RemoteAccounts::useSupportFolder(support.path());
    const Journal journal(SupportFolder {support.path(), false});
    GoogleDriveServer server;
    server.items.reserve(size_t(files) + folders);
    for (int i = 0; i < files; ++i) {
        ServedItem item;
        item.id = QStringLiteral("ID%1").arg(i);
        item.name = QStringLiteral("Scan %1.pdf").arg(i + 1);
        item.parent = QStringLiteral("root");
        item.size = 200'000 + i;
        item.mime = QStringLiteral("application/pdf");
        server.items.push_back(std::move(item));
    }
    const RemoteAccount account = LinkedDrive::link(server, settings);
    LoopbackHttpServer::whileServing([&] { RemoteCatalog::scan(account); });

    std::vector<Mover::Pair> pairs;
    for (int i = 0; i < files; ++i)
        pairs.push_back({account.root() + QStringLiteral("/Scan %1.pdf").arg(i + 1),
                         account.root() + QStringLiteral("/Folder %1").arg(i % folders + 1)});
    std::vector<qint64> landed;
    landed.reserve(size_t(files));
    QElapsedTimer clock;
    ProcessMemory::resetPeak();
    const qint64 before = ProcessMemory::statusKilobytes("VmRSS:");
    Batch batch;
    qint64 totalNs = 0;
    LoopbackHttpServer::whileServing([&] {
        clock.start();
        batch = RemoteMover::perform(journal, pairs, QStringLiteral("Sorted"), account.root(), account, {},
                                     [&](int, const QString&, const QString&) { landed.push_back(clock.nsecsElapsed()); });
        totalNs = clock.nsecsElapsed();
    });
    const qint64 peak = ProcessMemory::statusKilobytes("VmHWM:");
    const double total = totalNs / 1e6;
    const double journalMs = batch.remote ? journalMilliseconds(journal, batch) : 0;
    const double rewriteMs = batch.remote && qEnvironmentVariableIsSet("VARNOK_BENCH_REWRITE") ? rewriteMilliseconds(journal, batch) : 0;
    std::printf("moves %d\nfolders_made %lld\ntotal_ms %.1f\nper_move_start_ms %.3f\nper_move_end_ms %.3f\njournal_ms %.1f\n"
                "journal_share %.2f\nrewrite_each_move_ms %.1f\nmemory_growth_kb %lld\n",
                batch.movedCount(), static_cast<long long>(batch.createdFolders.size()), total, averageGap(landed, 0, window),
                averageGap(landed, landed.size() > window ? landed.size() - window : 0, landed.size()), journalMs,
                total > 0 ? journalMs / total : 0, rewriteMs, static_cast<long long>(peak - before));
    RemoteAccounts::remove(account);
    Defaults::replaceStandard(nullptr);
    return 0;
}
