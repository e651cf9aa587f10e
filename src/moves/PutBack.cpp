/*
 * Keeps one process-wide list of the put-back requests in progress and hands requests to the
 * mover. A caller claims a request, runs it only if the claim succeeded, and releases an equal
 * request afterwards, because run neither checks nor changes the list. The mutex guards the list
 * alone and is not held while files move.
 */
#include "moves/PutBack.h"

#include "moves/Journal.h"

#include <QFile>
#include <algorithm>
#include <mutex>
#include <vector>

namespace PutBack {

namespace {

std::mutex lock;
std::vector<Request> running;

// A whole-batch request covers each of its files, but one file covers only itself: while file 3
// runs, a claim for the whole batch still succeeds.
bool covers(const Request& runningOne, const Request& asked)
{
    return runningOne.batch == asked.batch && (!runningOne.move || runningOne.move == asked.move);
}

} // namespace

bool claim(const Request& request)
{
    std::lock_guard locker(lock);
    if (std::any_of(running.begin(), running.end(), [&](const Request& r) { return covers(r, request); }))
        return false;
    running.push_back(request);
    return true;
}

void release(const Request& request)
{
    std::lock_guard locker(lock);
    if (const auto it = std::find(running.begin(), running.end(), request); it != running.end())
        running.erase(it);
}

bool isRunning(const QUuid& batch)
{
    std::lock_guard locker(lock);
    return std::any_of(running.begin(), running.end(), [&](const Request& r) { return r.batch == batch; });
}

Mover::UndoResult run(const Journal& journal, const Request& request)
{
    // The mover reads the journal's current copy under the batch's lock; a
    // batch the journal does not hold has nothing to put back.
    if ((request.move && *request.move < 0) || !QFile::exists(journal.fileOf(request.batch)))
        return {};
    Batch current;
    current.id = request.batch;
    return Mover::undo(journal, current, request.move ? std::optional<std::set<int>>({*request.move}) : std::nullopt);
}

} // namespace PutBack
