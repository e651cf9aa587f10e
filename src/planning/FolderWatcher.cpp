/*
 * Moves files out of watched folders by rule once a folder has been quiet for the settle time. A
 * directory event reaches changed(), whose timer feeds queue(); startNextPass() takes a snapshot
 * of the state, runs run() on the pool and posts the outcome back to finish(). The worker gets
 * copies, and the members are touched from the main thread, where the watcher must live, so there
 * are no locks. trips_ keeps the places a moved file has left, which is how two opposing rules are
 * stopped from passing it back and forth.
 */
#include "planning/FolderWatcher.h"

#include "core/Clock.h"
#include "core/EventHub.h"
#include "core/L.h"
#include "moves/Mover.h"
#include "planning/RuleStore.h"
#include "planning/Scanner.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileSystemWatcher>
#include <QLoggingCategory>
#include <QPointer>
#include <QThreadPool>

namespace {

Q_LOGGING_CATEGORY(logWatcher, "com.varnok.tresk.watcher")

} // namespace

// An empty `rules` or `move` selects the stored rules and the mover. The default lambdas hold
// their own copies of the store and the journal, so a pass does not need the watcher for its
// moves. store_ must be declared before rules_, which copies it here.
FolderWatcher::FolderWatcher(QThreadPool& passes, const SupportFolder& support, Rules rules, MoveFiles move, QObject* parent)
    : QObject(parent)
    , passes_(passes)
    , store_(support)
    , rules_(rules ? std::move(rules) : Rules([store = store_] { return store.rules(); }))
    , move_(move ? std::move(move) : MoveFiles([journal = Journal(support)](const std::vector<Mover::Pair>& pairs, const QString& title, const QString& root) {
        return Mover::perform(journal, pairs, title, root);
    }))
{
    // Whatever window put files back, the rules must not move them away again at once.
    connect(&EventHub::shared(), &EventHub::filesPutBack, this, &FolderWatcher::ignore);
}

// A pass still on the pool finishes its moves (the mover journals them) and
// finds the watcher gone when it reports back.
FolderWatcher::~FolderWatcher() = default;

void FolderWatcher::start() { start(store_.watchedFolders()); }

void FolderWatcher::start(const QStringList& folders)
{
    stop();
    events_ = new QFileSystemWatcher(this);
    connect(events_, &QFileSystemWatcher::directoryChanged, this, [this](const QString& path) { changed(path); });
    for (const QString& given : folders) {
        const QString folder = Path::clean(given);
        if (events_->directories().contains(folder) || Scanner::isProtected(folder) || !FileSystem::isFolder(folder))
            continue;
        if (!events_->addPath(folder)) {
            qCWarning(logWatcher) << "cannot watch" << folder;
            continue;
        }
        // Files that were there before watching raise no event, so each folder gets a first pass
        // after the settle time.
        changed(folder);
    }
}

void FolderWatcher::stop()
{
    // Folders already in waiting_ and a pass on the pool are not called off.
    delete events_;
    events_ = nullptr;
    pending_.clear(); // a pass already scheduled finds its ticket gone and does nothing
}

QStringList FolderWatcher::watching() const
{
    // A folder that was deleted or renamed away has lost its source.
    return events_ ? events_->directories() : QStringList();
}

void FolderWatcher::ignore(const QStringList& paths)
{
    // Resolved to the form of `itemPlace` in run(), where the lookup is made. An entry lasts until
    // a pass finds the file gone.
    for (const QString& path : paths)
        leaveAlone_.insert(Scanner::resolved(path));
}

void FolderWatcher::changed(const QString& folder)
{
    // Every new event pushes the pass back by the full settle time.
    const quint64 ticket = ++nextTicket_;
    pending_[folder] = ticket;
    Clock::shared().after(qint64(settleSeconds * 1000), this, [this, folder, ticket] {
        // With tickets 5 and 6 for one folder, timer 5 finds 6 stored and returns, and timer 6
        // queues the pass.
        const auto it = pending_.find(folder);
        if (it == pending_.end() || it->second != ticket)
            return;
        pending_.erase(it);
        queue(folder, {});
    });
}

// Skips the settle wait, though run() still passes over files changed too recently. `done` gets no
// batch when no rule is enabled or nothing moved, and is not called if the watcher is gone when
// the pass ends.
void FolderWatcher::apply(const QString& folder, Done done) { queue(folder, std::move(done)); }

void FolderWatcher::queue(const QString& given, Done done)
{
    // One pass at a time: the next one must see where the last one put files.
    // A folder already waiting gets one pass, which answers everyone who asked.
    const QString folder = Path::clean(given);
    // running_ is not searched: a folder whose pass is under way gets another, as that pass may
    // have listed it already.
    auto waiting = std::find_if(waiting_.begin(), waiting_.end(), [&](const Waiting& w) { return w.folder == folder; });
    if (waiting == waiting_.end())
        waiting = waiting_.insert(waiting_.end(), Waiting {folder, {}});
    if (done)
        waiting->callers.push_back(std::move(done));
    startNextPass();
}

void FolderWatcher::startNextPass()
{
    while (!running_ && !waiting_.empty()) {
        Waiting next = std::move(waiting_.front());
        // Taken off the list before the callbacks, because a caller may call apply() and change
        // waiting_.
        waiting_.erase(waiting_.begin());
        std::optional<PassInput> input = inputFor(next.folder);
        if (!input) {
            for (const Done& done : next.callers)
                done(std::nullopt);
            continue;
        }
        running_ = next.folder;
        QPointer<FolderWatcher> self(this);
        passes_.start([self, input = std::move(*input), move = move_, callers = std::move(next.callers)] {
            PassOutput output = run(input, move);
            // Posted to the application object, not the watcher, which may have been deleted while
            // the pass ran.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, folder = input.folder, output = std::move(output), callers] {
                    if (!self)
                        return;
                    // Cleared before finish() and the callers, so an apply() made from one of them
                    // can start at once.
                    self->running_.reset();
                    const std::optional<Batch> batch = self->finish(folder, output);
                    for (const Done& done : callers)
                        done(batch);
                    if (self) // a caller may have closed the watcher
                        self->startNextPass();
                },
                Qt::QueuedConnection);
        });
    }
}

namespace {

// With a settle time of 10, ages of 4 and -3 seconds are young and an age of -3600 is not. A file
// without a date counts as settled.
bool isYoung(const DariVado& item, const QDateTime& now, double settleSeconds)
{
    if (!item.modified)
        return false;
    const double age = double(item.modified->msecsTo(now)) / 1000.0;
    // A date far in the future is a wrong clock, not a file being written:
    // waiting for it to age would repeat the pass every few seconds for good.
    return age < settleSeconds && age > -settleSeconds;
}

} // namespace

std::optional<FolderWatcher::PassInput> FolderWatcher::inputFor(const QString& given) const
{
    PassInput input;
    input.folder = Path::clean(given);
    input.rules = rules_();
    std::erase_if(input.rules, [](const Rule& rule) { return !rule.isEnabled; });
    if (input.rules.empty())
        return std::nullopt;
    // Copies, so an ignore() made during a pass takes effect from the next one.
    input.leaveAlone = leaveAlone_;
    input.trips = trips_;
    input.settleSeconds = settleSeconds;
    input.now = Clock::shared().now();
    return input;
}

FolderWatcher::PassOutput FolderWatcher::run(const PassInput& input, const MoveFiles& move)
{
    const QString& folder = input.folder;
    PassOutput output;
    const QString place = Scanner::resolved(folder);
    std::vector<Mover::Pair> pairs;
    // Targets outside the folder widen the batch's root to the deepest folder
    // holding both (the mover keeps every move inside its root).
    QString root = place;
    for (const DariVado& item : Scanner::scan(folder).items) {
        // Paths with links resolved, as the mover and an undo report them.
        const QString itemPlace = place + QLatin1Char('/') + item.name();
        if (input.leaveAlone.contains(itemPlace))
            continue;
        // The first matching rule wins, so the order of the rules is their priority. Testing it
        // before the age means a fresh file that no rule matches does not cause another pass.
        const auto rule = std::find_if(input.rules.begin(), input.rules.end(), [&](const Rule& r) { return r.matches(item.name()); });
        if (rule == input.rules.end())
            continue;
        if (isYoung(item, input.now, input.settleSeconds)) {
            output.runAgain = true;
            continue;
        }
        const QString target = RuleStore::destination(rule->folder, folder);
        const QString targetPlace = Scanner::resolved(target);
        if (Scanner::isProtected(target) || targetPlace == place)
            continue;
        const auto trip = input.trips.find(itemPlace);
        // Both signs are needed: the file has come back once, and this target is a place it has
        // left. A target it has not left before is still allowed.
        if (trip != input.trips.end() && trip->second.returned && trip->second.from.contains(targetPlace)) {
            if (!trip->second.announced) {
                output.stopped << item.url;
                output.announced << itemPlace;
            }
            continue;
        }
        pairs.push_back({item.url, target});
        root = common(root, targetPlace);
    }
    for (const QString& path : input.leaveAlone)
        if (!FileSystem::exists(path))
            output.goneAlone << path;
    // Looked up before the move. Afterwards a moved file's old path would read as gone, and
    // finish() would erase its trip before remember() could carry it on.
    for (const auto& [path, trip] : input.trips)
        if (!FileSystem::exists(path))
            output.goneTrips << path;
    if (!pairs.empty())
        output.batch = move(pairs, QStringLiteral("Rules in ") + FileName::lastComponent(folder), root);
    return output;
}

std::optional<Batch> FolderWatcher::finish(const QString& folder, const PassOutput& output)
{
    for (const QString& path : output.announced)
        if (const auto trip = trips_.find(path); trip != trips_.end())
            trip->second.announced = true;
    for (const QString& path : output.goneAlone)
        leaveAlone_.remove(path);
    for (const QString& path : output.goneTrips)
        trips_.erase(path);
    // With events_ null, as when apply() is used without start(), the repeat still runs; otherwise
    // a folder no longer watched is let go.
    if (output.runAgain && (!events_ || events_->directories().contains(folder)))
        changed(folder);

    if (!output.stopped.isEmpty()) {
        qCWarning(logWatcher) << "stopped files going back and forth between watched folders:" << output.stopped;
        Q_EMIT EventHub::shared().watcherStoppedRoundTrip(folder, output.stopped);
    }
    if (!output.batch || output.batch->movedCount() < 1)
        return std::nullopt;
    const Batch& batch = *output.batch;
    // Done before the signal, so a pass that a listener starts already sees these trips.
    remember(batch);
    Q_EMIT EventHub::shared().watcherMoved(batch.id, folder, QVariant::fromValue(batch));
    return batch;
}

// A file going from A to B gets `from` [A]. When it goes back, A is in `from`, so `returned` turns
// true and `from` becomes [A, B]. A rule sending it to B again is then refused in run(), and the
// file rests in A.
void FolderWatcher::remember(const Batch& batch)
{
    for (const Batch::Move& move : batch.moves) {
        // A failed move left the file in place, so its trip stays under the old key.
        if (!move.done)
            continue;
        const QString left = Scanner::resolved(Path::parentOf(move.from));
        const QString arrived = Scanner::resolved(Path::parentOf(move.to));
        const QString now = arrived + QLatin1Char('/') + FileName::lastComponent(move.to);
        Trip trip;
        const QString was = left + QLatin1Char('/') + FileName::lastComponent(move.from);
        if (const auto before = trips_.find(was); before != trips_.end()) {
            trip = before->second;
            trips_.erase(before);
        }
        trip.returned = trip.returned || trip.from.contains(arrived);
        trip.from << left;
        trips_[now] = trip;
    }
}

QString FolderWatcher::common(const QString& a, const QString& b)
{
    const QStringList left = Path::clean(a).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList right = Path::clean(b).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Compares whole components: "/home/u/Downloads" and "/home/u/Documents/Bills" give "/home/u",
    // not "/home/u/Do".
    QString path;
    for (qsizetype i = 0; i < std::min(left.size(), right.size()) && left[i] == right[i]; ++i)
        path += QLatin1Char('/') + left[i];
    return path.isEmpty() ? QStringLiteral("/") : path;
}

QString FolderWatcher::roundTripWords(const QStringList& files)
{
    const qsizetype n = files.size();
    // An empty list takes the plural road, so first() is read for a list of one.
    const QString what = n == 1 ? L::name(FileName::lastComponent(files.first())) : L::files(n);
    // The verb agrees with what was kept: one file, two, or several.
    const QString englishEnd = n == 1 ? QStringLiteral(", so it was left where it is now.") : QStringLiteral(", so they were left where they are now.");
    const QString arabicEnd = n == 1 ? QStringLiteral("، فتُرك في مكانه الحالي.")
        : n == 2                    ? QStringLiteral("، فتُركا في مكانهما الحالي.")
                                    : QStringLiteral("، فتُركت في مكانها الحالي.");
    return L::t(QStringLiteral("Your rules kept moving ") + what + QStringLiteral(" between two watched folders") + englishEnd,
                QStringLiteral("تنقّل ") + what + QStringLiteral(" ذهابًا وإيابًا بين مجلدين مراقبين بسبب قواعدك") + arabicEnd);
}
