/*
 * Turns one accepted request into finished records and a reply link. read() lists the folder,
 * takes known files from the cache and sends the others through analyse(), then completes,
 * remembers and plans them; reply() writes the outcome. analyse() shares one Reads block with its
 * pool tasks: each task fills its own slot and releases one permit, and the caller gathers the
 * slots once all permits have come or the wait has run out.
 */
#include "suite/ScanReading.h"

#include "core/Clock.h"
#include "platform/SpeechRecognizer.h"
#include "planning/Duplicates.h"
#include "planning/Planner.h"
#include "planning/RuleStore.h"
#include "reading/AnalysisCache.h"
#include "reading/Analyzer.h"
#include "reading/PlaceNamer.h"
#include "reading/SmartNamer.h"
#include "run/WorkPools.h"

#include <QLoggingCategory>
#include <QSemaphore>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <numeric>

namespace {

Q_LOGGING_CATEGORY(lcScanReading, "com.varnok.tresk.scan")

// Shared with the reads, which may outlive the wait that gave up on them.
struct Reads {
    // Guards the slots, which late reads may still fill while the caller gathers them.
    std::mutex mutex;
    std::vector<std::optional<DariVado>> slots;
    // One permit for each filled slot.
    QSemaphore finished;
    std::atomic<bool> givenUp = false;
    // The speech model goes once the last sound is heard.
    std::atomic<int> soundsLeft = 0;
};

} // namespace

namespace ScanLink {

double stallLimit = 30.0;
bool namePlaces = true;
bool smartNames = true;
std::function<DariVado(const DariVado&)> analyser = [](const DariVado& file) { return Analyzer::analyse(file); };

std::vector<DariVado> analyse(const std::vector<DariVado>& files, QThreadPool& readers)
{
    if (files.empty())
        return {};
    auto reads = std::make_shared<Reads>();
    reads->slots.resize(files.size());
    // Counted before the first read starts, or an early sound could take itself for the last. With
    // three sounds the count goes 3, 2, 1, and the read that finds 1 releases the recognizer.
    reads->soundsLeft = int(std::count_if(files.begin(), files.end(), Analyzer::listensTo));
    // A copy, so every read of this call uses the same function even if the global one is replaced
    // meanwhile.
    const auto read = analyser;
    for (size_t index = 0; index < files.size(); ++index) {
        readers.start([reads, read, index, file = files[index]] {
            // Reads not started when the wait gave up never run.
            if (reads->givenUp)
                return;
            DariVado done = read(file);
            if (Analyzer::listensTo(file) && reads->soundsLeft.fetch_sub(1) == 1)
                SpeechRecognizer::release();
            // The slot is filled before the permit is released, so a permit taken by the caller
            // stands for a stored record.
            std::lock_guard lock(reads->mutex);
            reads->slots[index] = std::move(done);
            reads->finished.release();
        });
    }
    // 30.0 seconds become 30000 ms. A negative limit becomes 0, which means no waiting at all;
    // passed on as it is, it would make tryAcquire() wait without end.
    const int limitMs = int(std::max(0.0, stallLimit) * 1000);
    // The limit starts anew for each permit: a long folder may take far more than 30 seconds as
    // long as some file finishes within each wait.
    for (size_t waited = 0; waited < files.size(); ++waited) {
        if (!reads->finished.tryAcquire(1, limitMs)) {
            reads->givenUp = true;
            qCWarning(lcScanReading) << "no file finished reading for" << stallLimit << "s; the rest count as read partly";
            break;
        }
    }
    // The models are big: the next reading that needs one loads it again.
    Analyzer::releaseModels();
    std::vector<DariVado> result;
    result.reserve(files.size());
    // Reads already running when the wait gave up can still store a record, so the lock is held
    // while gathering. One that came in before this point is still used.
    std::lock_guard lock(reads->mutex);
    for (size_t index = 0; index < files.size(); ++index) {
        if (reads->slots[index]) {
            result.push_back(std::move(*reads->slots[index]));
            continue;
        }
        DariVado unread = files[index];
        unread.analysed = true;
        unread.readPartly = true;
        result.push_back(std::move(unread));
    }
    return result;
}

Scanner::Result scanWithSubfolders(const QString& folder)
{
    // The first listing only serves to learn the subfolders, which it reports as skipped; the
    // second is told to enter them.
    const Scanner::Result first = Scanner::scan(folder);
    QSet<QString> subfolders;
    for (const Scanner::Skipped& entry : first.skipped)
        if (entry.reason == Scanner::Skip::folder)
            subfolders.insert(entry.url);
    return Scanner::scan(folder, subfolders);
}

ScanResult read(const Request& request, const Tools& tools)
{
    const Scanner::Result listing = request.subfolders ? scanWithSubfolders(request.folder)
                                                       : Scanner::scan(request.folder);
    std::vector<DariVado> files = listing.items;
    // Positions in the file list, not copies, so the listing order survives the sorting by size
    // below.
    std::vector<size_t> unread;
    for (size_t index = 0; index < files.size(); ++index) {
        if (std::optional<DariVado> known = tools.readings.recall(files[index]))
            files[index] = std::move(*known);
        else
            unread.push_back(index);
    }
    // Small files first: most of a folder is known quickly, whatever else is in it.
    std::stable_sort(unread.begin(), unread.end(), [&files](size_t a, size_t b) { return files[a].size < files[b].size; });
    std::vector<DariVado> toRead;
    toRead.reserve(unread.size());
    for (size_t index : unread)
        toRead.push_back(files[index]);
    // The answers come in the order of the sorted positions. If those are 4 and 1, the first
    // record goes back to place 4 and the second to place 1.
    std::vector<DariVado> readNow = analyse(toRead, tools.pools.pool(WorkPools::Pool::scanReaders));
    for (size_t at = 0; at < unread.size(); ++at)
        files[unread[at]] = std::move(readNow[at]);

    Analyzer::fingerprintSameSizes(files, tools.pools.pool(WorkPools::Pool::fingerprints));
    if (namePlaces)
        for (DariVado& file : files)
            if (file.hasGPS() && !file.findings().place)
                file.editFindings().place = tools.places.place(*file.findings().latitude, *file.findings().longitude);
    // Remembered only after fingerprints and places are filled in, so the records given to the
    // cache carry both.
    for (const DariVado& file : files)
        tools.readings.remember(file, tools.pools.pool(WorkPools::Pool::cache));

    Planner::Options options;
    options.rules = RuleStore(tools.support).rules();
    VizeVuzi plan = Planner::plan(files, request.folder, options);
    if (smartNames)
        plan = SmartNamer::improve(plan, files);
    return build(files, plan, Duplicates::find(files), listing.skipped, request, Analyzer::readerIsBroken(),
        Clock::shared().now());
}

QUrl reply(const Request& request, const Tools& tools)
{
    const ScanResult result = read(request, tools);
    const Written written = write(result, resultsFolder(), Clock::shared().now());
    if (!written.outcome)
        return errorLink(request.reply, Refusal::failed);
    return resultLink(request.reply, written.file);
}

} // namespace ScanLink
