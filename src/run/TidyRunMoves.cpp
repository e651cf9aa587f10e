// The moving half of a tidy run: Zuro, copies into "Duplicates", undo, and
// the score that follows them. Everything here runs on the main thread except
// the working out of a sort's moves (on the listing pool) and the mover itself
// (on the moving pool).
#include "run/TidyRun.h"

#include "core/Clock.h"
#include "core/EventHub.h"
#include "core/L.h"
#include "core/SafeName.h"
#include "moves/ActivityHistory.h"
#include "moves/Journal.h"
#include "moves/PutBack.h"
#include "moves/Savings.h"
#include "planning/DesktopIcons.h"
#include "planning/Remembered.h"
#include "planning/Reasons.h"
#include "planning/Scanner.h"
#include "run/WorkPools.h"
#include "platform/Path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

namespace {

// Above this many files the counts that walk every file are made on a worker,
// so a big folder never holds the window; below it they are quick enough to
// be exact at once, which keeps every step of a small run deterministic.
constexpr size_t walkOnWorkerFrom = 1500;

QString folderName(const QString& folder) { return QFileInfo(folder).fileName(); }

// A planned folder whose name differs only in capitals (or accents) from one
// already on disk goes into that folder instead of making a twin beside it.
// Walks the levels below `root`; levels that do not exist stay as planned.
class ExistingSpelling {
public:
    explicit ExistingSpelling(QString root)
        : root_(std::move(root))
    {
    }

    QString of(const QString& folder)
    {
        const auto known = cache_.constFind(folder);
        if (known != cache_.constEnd())
            return *known;
        QString spelled = folder;
        if (folder.startsWith(root_ + QLatin1Char('/'))) {
            QString at = root_;
            const QStringList levels = folder.mid(root_.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
            bool onDisk = true;
            for (const QString& level : levels) {
                QString next = at + QLatin1Char('/') + level;
                if (onDisk && !QFileInfo::exists(next)) {
                    const QString twin = twinIn(at, level);
                    if (twin.isEmpty())
                        onDisk = false;
                    else
                        next = at + QLatin1Char('/') + twin;
                }
                at = next;
            }
            spelled = at;
        }
        cache_.insert(folder, spelled);
        return spelled;
    }

private:
    QString twinIn(const QString& parent, const QString& name)
    {
        // Each parent is listed once: the open folder may hold thousands of
        // files and every new planned folder asks it.
        auto folders = listed_.constFind(parent);
        if (folders == listed_.constEnd()) {
            QHash<QString, QString> byFolded;
            for (const QString& entry : QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
                if (!byFolded.contains(entry.toCaseFolded()))
                    byFolded.insert(entry.toCaseFolded(), entry);
            folders = listed_.insert(parent, byFolded);
        }
        return folders->value(name.toCaseFolded());
    }

    QString root_;
    QHash<QString, QString> cache_;
    QHash<QString, QHash<QString, QString>> listed_; // parent -> case-folded folder name -> its spelling
};

bool insideRoot(const QString& path, const QString& root) { return Mover::isInside(path, root) && Scanner::resolved(path) != Scanner::resolved(root); }

} // namespace

// The files the mover has landed and the window has not heard of yet. The
// mover adds from its thread and posts one drain when the list was empty.
struct TidyRun::Landing {
    std::mutex mutex;
    std::vector<std::pair<QString, QString>> pending; // (from, to) as the mover journaled them
    bool drainPosted = false;
    QHash<QString, QUuid> files; // the run's file at each path that may move
};

// The two halves of one moving: the shown motion and the batch. Whichever
// arrives second runs the finish, so it runs exactly once.
namespace {
struct Join {
    bool shown = false;
    std::optional<Batch> batch;
    std::optional<Mover::Problem> problem; // why the mover did not do all of it
    bool finished = false;
    std::function<void(const Batch&, const std::optional<Mover::Problem>&)> finish;
    void arrive()
    {
        if (finished || !shown || !batch)
            return;
        finished = true;
        finish(*batch, problem);
    }
};
} // namespace

std::shared_ptr<TidyRun::Landing> TidyRun::startLanding(const std::vector<std::pair<QString, QString>>& pairs, const std::vector<QUuid>& ids)
{
    auto landing = std::make_shared<Landing>();
    for (size_t i = 0; i < ids.size() && i < pairs.size(); ++i)
        landing->files.insert(pairs[i].first, ids[i]);
    return landing;
}

void TidyRun::drainLanding(const std::shared_ptr<Landing>& landing)
{
    std::vector<std::pair<QString, QString>> landed;
    {
        const std::lock_guard lock(landing->mutex);
        landed.swap(landing->pending);
        landing->drainPosted = false;
    }
    for (const auto& [from, to] : landed) {
        const auto file = landing->files.constFind(from);
        if (file != landing->files.constEnd())
            Q_EMIT fileMoved(*file, from, to);
    }
}

void TidyRun::runMotion(const Motion& motion, std::function<void()> done)
{
    Q_EMIT motionStarted(motion);
    if (animate)
        animate(motion, std::move(done));
    else
        done();
}

// ---- Zuro -------------------------------------------------------------------

// What a sort starts from, taken on the main thread in a few milliseconds:
// the plan and, for each file still present, only what a move needs of it.
struct TidyRun::SortInput {
    QString root;
    bool local = true;
    VizeVuzi plan;
    std::vector<std::pair<QUuid, QString>> present; // id and path
};

// A sort worked out on a worker: every pair the mover carries out, in order.
struct TidyRun::SortSetup {
    Motion motion;
    std::vector<std::pair<QString, QString>> pairs; // what moves and the folder it goes into
    Mover::Names names;
    QStringList mergedFrom;
    int movedFolders = 0;
    std::shared_ptr<Landing> landing;
};

TidyRun::SortSetup TidyRun::prepareSort(const SortInput& input)
{
    const QString& root = input.root;
    const bool local = input.local;
    std::vector<DariVado> present;
    present.reserve(input.present.size());
    for (const auto& [id, url] : input.present) {
        DariVado file(url, DariVado::Kind::other, 0, std::nullopt, std::nullopt);
        file.id = id;
        present.push_back(std::move(file));
    }
    const VizeVuzi& plan = input.plan;
    // The gate: no pair whose destination leaves the open folder reaches the mover.
    const std::vector<VizeVuzi::Move> moves = movesInside(plan, present, root);

    SortSetup setup;
    ExistingSpelling spelling(root);
    Motion& motion = setup.motion;
    motion.kind = Motion::Kind::sort;
    const QHash<QUuid, size_t> bucketOf = plan.bucketIndex();
    for (const VizeVuzi::Move& move : moves) {
        const QString folder = local ? spelling.of(move.folder) : move.folder;
        setup.pairs.emplace_back(move.item.url, folder);
        motion.ids.push_back(move.item.id);
        if (const auto bucket = bucketOf.constFind(move.item.id); bucket != bucketOf.constEnd())
            motion.bucketFor.insert(move.item.id, plan.buckets[*bucket].id);
        if (move.name != move.item.name()) {
            setup.names[move.item.url] = move.name;
            motion.captions.insert(move.item.id, {move.item.name(), move.name});
        }
    }
    if (local) {
        for (const VizeVuzi::FolderMerge& merge : plan.folderMerges) {
            const QString source = Path::clean(root + QLatin1Char('/') + merge.from);
            const QString target = spelling.of(merge.destination(root));
            // Merges come from the person's answers: neither end may leave the folder.
            if (!insideRoot(source, root) || !Mover::isInside(target, root))
                continue;
            const QDir listing(source);
            for (const QString& entry : listing.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
                if (entry == QStringLiteral(".DS_Store"))
                    continue;
                setup.pairs.emplace_back(listing.filePath(entry), target);
            }
            setup.mergedFrom << source;
        }
        for (const VizeVuzi::FolderMove& folderMove : plan.folderMoves) {
            const QString source = Path::clean(root + QLatin1Char('/') + folderMove.from);
            if (!QFileInfo::exists(source) || !insideRoot(source, root))
                continue;
            const QString target = spelling.of(folderMove.destination(root));
            if (!Mover::isInside(target, root))
                continue;
            setup.pairs.emplace_back(source, target);
            const QString name = folderMove.safeName();
            if (name != QFileInfo(source).fileName())
                setup.names[source] = name;
            ++setup.movedFolders;
        }
    }
    motion.total = int(setup.pairs.size());
    setup.landing = startLanding(setup.pairs, motion.ids);
    return setup;
}

bool TidyRun::sort()
{
    // After a sort, the files it could not move may be sorted again.
    if ((phase_ != Phase::ready && phase_ != Phase::sorted) || !folder_)
        return false;
    const bool local = !account_;
    if (phase_ == Phase::sorted && movingCount().files == 0)
        return false;
    // Files already in their planned folders are nothing to sort.
    if (movingCount().files == 0 && (!local || plan_.folderMoves.empty()))
        return false;

    auto input = std::make_shared<SortInput>();
    input->root = *folder_;
    input->local = local;
    input->plan = plan_;
    input->present.reserve(items_.size());
    for (const DariVado& file : items_)
        if (!movedAway_.contains(file.id))
            input->present.emplace_back(file.id, file.url);

    // The done card tells how far the score rose from the folder as it is now;
    // copies moved or names typed since the plan was shown may have changed it.
    // A big folder is scored on a worker while its files move.
    assessScoreThen([] {});
    // Sorting from the press on: a second press, another folder, home or the
    // tour are refused while the moves are worked out.
    setPhase(Phase::sorting);
    // Resolving targets and listing folders touches the disk: the window keeps answering.
    const QPointer<TidyRun> self(this);
    const quint64 generation = generation_;
    const quint64 ticket = ++sortTicket_;
    background_.start([self, generation, ticket, input] {
        auto setup = std::make_shared<SortSetup>(prepareSort(*input));
        deliver(self, [self, generation, ticket, setup] {
            if (generation != self->generation_ || ticket != self->sortTicket_ || self->phase_ != Phase::sorting)
                return;
            self->startSort(std::move(*setup));
        });
    });
    return true;
}

void TidyRun::startSort(SortSetup setup)
{
    if (setup.pairs.empty()) {
        // Every planned move would have left the folder: nothing is started.
        setPhase(Phase::ready);
        return;
    }
    const QString root = *folder_;
    Motion& motion = setup.motion;
    motion.counter = std::make_shared<MoveCounter>();
    const QString title = L::t(QStringLiteral("Sorted ") + folderName(root), QStringLiteral("رُتّب ") + folderName(root));
    auto landing = setup.landing;
    auto join = std::make_shared<Join>();
    const QPointer<TidyRun> self(this);
    const std::vector<QUuid> moved = motion.ids;
    const int movedFolders = setup.movedFolders;
    join->finish = [self, moved, movedFolders](const Batch& batch, const std::optional<Mover::Problem>& problem) {
        if (self)
            self->finishSort(batch, moved, movedFolders, problem);
    };
    runMotion(motion, [self, join] {
        if (!self)
            return;
        join->shown = true;
        join->arrive();
    });

    std::vector<Mover::Pair> work;
    work.reserve(setup.pairs.size());
    for (const auto& [file, folder] : setup.pairs)
        work.push_back({file, folder});
    auto counter = motion.counter;
    pools_.pool(WorkPools::Pool::moves).start([self, journal = journal_, work = std::move(work), title, root, names = std::move(setup.names),
                                                  mergedFrom = setup.mergedFrom, counter, landing, join] {
        std::optional<Mover::Problem> problem;
        const Batch batch = Mover::perform(journal, work, title, root, names, [self, counter, landing](int, const QString& from, const QString& to) {
            counter->add();
            const std::lock_guard lock(landing->mutex);
            landing->pending.emplace_back(from, to);
            if (!landing->drainPosted) {
                landing->drainPosted = true;
                deliver(self, [self, landing] { self->drainLanding(landing); });
            }
        }, &problem);
        for (const QString& folder : mergedFrom)
            Mover::removeIfEmpty(folder);
        counter->finish();
        deliver(self, [self, batch, problem, join, landing] {
            self->drainLanding(landing); // every fileMoved before the finish
            join->batch = batch;
            join->problem = problem;
            join->arrive();
        });
    });
}

std::vector<NowDoing::Piece> TidyRun::sortWords(const QUuid& id) const
{
    const DariVado* file = item(id);
    if (!file)
        return {};
    const Bucket* bucket = plannedBucket(id);
    const QString name = plan_.finalName(*file);
    return NowDoing::words(file->name(), bucket ? Bucket::shownPath(bucket->name) : L::t(QStringLiteral("its folder"), QStringLiteral("مجلده")),
        name != file->name() ? std::optional<QString>(name) : std::nullopt, false);
}

// ---- Duplicates ---------------------------------------------------------------

bool TidyRun::moveDuplicates(const std::vector<DuplicateGroup>& groups)
{
    // Copies never move while a batch runs: the two would fight over the same files.
    if (!folder_ || (phase_ != Phase::ready && phase_ != Phase::sorted))
        return false;
    const QString root = *folder_;
    const QString target = root + QStringLiteral("/Duplicates");
    Motion motion;
    motion.kind = Motion::Kind::duplicates;
    std::vector<Mover::Pair> work;
    std::vector<std::pair<QString, QString>> pairs;
    for (const DuplicateGroup& group : groups)
        for (const QUuid& id : group.extras()) {
            const DariVado* file = item(id);
            if (!file || movedAway_.contains(id))
                continue;
            work.push_back({file->url, target});
            pairs.emplace_back(file->url, target);
            motion.ids.push_back(id);
        }
    if (work.empty())
        return false;
    motion.total = int(work.size());
    motion.counter = std::make_shared<MoveCounter>();
    const Phase was = phase_;
    setPhase(Phase::sorting);
    const QString title = L::t(QStringLiteral("Duplicates in ") + folderName(root), QStringLiteral("النسخ المكررة في ") + folderName(root));
    auto landing = startLanding(pairs, motion.ids);
    auto join = std::make_shared<Join>();
    const QPointer<TidyRun> self(this);
    const std::vector<QUuid> extras = motion.ids;
    join->finish = [self, extras, was](const Batch& batch, const std::optional<Mover::Problem>&) {
        if (!self)
            return;
        self->finishDuplicates(batch, extras);
        // A sorted folder stays sorted: its done card and counts still hold.
        if (was == Phase::sorted && self->phase_ == Phase::ready)
            self->setPhase(Phase::sorted);
    };
    runMotion(motion, [self, join] {
        if (!self)
            return;
        join->shown = true;
        join->arrive();
    });
    auto counter = motion.counter;
    pools_.pool(WorkPools::Pool::moves).start([self, journal = journal_, work, title, root, counter, landing, join] {
        const Batch batch = Mover::perform(journal, work, title, root, {}, [self, counter, landing](int, const QString& from, const QString& to) {
            counter->add();
            const std::lock_guard lock(landing->mutex);
            landing->pending.emplace_back(from, to);
            if (!landing->drainPosted) {
                landing->drainPosted = true;
                deliver(self, [self, landing] { self->drainLanding(landing); });
            }
        });
        counter->finish();
        deliver(self, [self, batch, join, landing] {
            self->drainLanding(landing);
            join->batch = batch;
            join->arrive();
        });
    });
    return true;
}

void TidyRun::finishDuplicates(const Batch& batch, const std::vector<QUuid>& extras)
{
    lastBatch_ = batch;
    QHash<QString, int> byPath;
    for (int i = int(items_.size()) - 1; i >= 0; --i)
        byPath.insert(items_[size_t(i)].url, i);
    QSet<QUuid> moved;
    for (const Batch::Move& move : batch.moves) {
        if (!move.done)
            continue;
        const auto at = byPath.constFind(move.from);
        if (at == byPath.constEnd())
            continue;
        items_[size_t(*at)].url = move.to;
        moved.insert(items_[size_t(*at)].id);
        byPath.erase(at);
    }
    movedAway_ += moved;
    filesChanged();
    movedToDuplicates_ += moved;
    std::vector<QUuid> failed;
    for (const QUuid& id : extras)
        if (!moved.contains(id))
            failed.push_back(id);
    countDuplicates();
    setPhase(Phase::ready);
    const qint64 count = moved.size();
    if (count > 0)
        Q_EMIT notice(L::t(QStringLiteral("Moved ") + L::copies(count) + QStringLiteral(" to the Duplicates folder. Nothing was deleted."),
                          QStringLiteral("نُقلت ") + L::copies(count) + QStringLiteral(" إلى مجلد النسخ المكررة. لم يُحذف شيء.")),
            QStringLiteral("checkmark.circle.fill"));
    else
        Q_EMIT refused(L::t(QStringLiteral("No copy could be moved to the Duplicates folder. Every file stayed where it was."),
            QStringLiteral("تعذّر نقل أي نسخة إلى مجلد النسخ المكررة. بقي كل ملف في مكانه.")));
    Q_EMIT duplicatesMoved(int(count), failed);
}

// ---- Undo ---------------------------------------------------------------------

std::optional<Batch> TidyRun::undoableBatch() const
{
    // The journal's copy decides: a batch put back from the activity window or
    // the tray since is never put back twice.
    if (lastBatch_)
        if (const auto current = journal_.batch(lastBatch_->id); current && !current->undone && !current->purged.value_or(false))
            return current;
    return journal_.lastUndoable();
}

std::optional<TidyRun::UndoQuestion> TidyRun::undoQuestion() const
{
    if (isMoving())
        return std::nullopt;
    const auto batch = undoableBatch();
    if (!batch)
        return std::nullopt;
    UndoQuestion question;
    question.message = L::t(QStringLiteral("Undo “") + batch->title + QStringLiteral("”?"), 
        // The title is the person's folder name: its digits and direction are its own.
        QStringLiteral("التراجع عن “") + L::name(batch->title) + QStringLiteral("”؟"));
    if (batch->iconPositions) {
        question.detail = L::t(QStringLiteral("The Desktop icons go back where they were."), QStringLiteral("تعود أيقونات سطح المكتب إلى أماكنها."));
    } else {
        const int count = batch->movedCount();
        const QString arabic = count == 1 ? QStringLiteral("يعود ملف واحد إلى حيث كان.")
            : count == 2                  ? QStringLiteral("يعود الملفان إلى حيث كانا.")
                                          : QStringLiteral("تعود ") + L::files(count) + QStringLiteral(" إلى حيث كانت.");
        question.detail = L::t((count == 1 ? QStringLiteral("1 file goes") : QString::number(count) + QStringLiteral(" files go"))
                + QStringLiteral(" back where ") + (count == 1 ? QStringLiteral("it was") : QStringLiteral("they were")) + QStringLiteral("."),
            arabic);
    }
    return question;
}

bool TidyRun::undo()
{
    if (isMoving())
        return false;
    const auto chosen = undoableBatch();
    if (!chosen)
        return false;
    const Batch batch = *chosen;
    const PutBack::Request request {batch.id, std::nullopt};
    if (!PutBack::claim(request))
        return false;
    const bool ours = lastBatch_ && lastBatch_->id == batch.id;
    setPhase(Phase::undoing);
    Q_EMIT undoStarted(batch.movedCount());
    const QPointer<TidyRun> self(this);
    pools_.pool(WorkPools::Pool::moves).start([self, journal = journal_, request, batch, ours] {
        const Mover::UndoResult result = PutBack::run(journal, request);
        PutBack::release(request);
        deliver(self, [self, batch, result, ours] { self->finishUndo(batch, result, ours); });
    });
    return true;
}

std::vector<NowDoing::Piece> TidyRun::backWords(const QUuid& id) const
{
    const DariVado* file = item(id);
    if (!file)
        return {};
    const Bucket* bucket = plannedBucket(id);
    return NowDoing::words(file->name(), bucket ? Bucket::shownPath(bucket->name) : L::t(QStringLiteral("its folder"), QStringLiteral("مجلده")),
        std::nullopt, true);
}

void TidyRun::finishUndo(const Batch& batch, const Mover::UndoResult& result, bool ours)
{
    QStringList back;
    for (const auto& [from, to] : result.restored)
        back << to;
    Q_EMIT EventHub::shared().filesPutBack(back);
    if (lastBatch_)
        lastBatch_->undone = true;
    // Project folders the batch made are gone again, and so is what only they taught.
    learnProjects();

    UndoResult done;
    done.batch = batch;
    done.ours = ours && folder_.has_value();
    done.summary = ActivityHistory::putBackWords(qint64(result.restored.size())) + QStringLiteral(".");
    if (!result.missing.isEmpty())
        done.summary += QStringLiteral(" ")
            + L::t(L::n(result.missing.size()) + QStringLiteral(" had been moved since, so they were left where they are."),
                L::files(result.missing.size()) + QStringLiteral(" نُقلت منذ ذلك، فبقيت حيث هي."));
    if (result.problem)
        done.summary += QStringLiteral(" ") + result.problem->description;

    if (!done.ours) {
        if (!folder_) {
            setPhase(Phase::empty);
        } else {
            setPhase(Phase::ready);
            list(*folder_, includedSubfolders(*folder_)); // read afresh: the files it knew may have moved
        }
        Q_EMIT notice(done.summary, QStringLiteral("arrow.uturn.backward.circle.fill"));
        Q_EMIT undoFinished(done);
        return;
    }

    QHash<QString, int> byPath;
    for (int i = int(items_.size()) - 1; i >= 0; --i)
        byPath.insert(items_[size_t(i)].url, i);
    Motion motion;
    motion.kind = Motion::Kind::undo;
    for (const auto& [from, to] : result.restored) {
        const auto at = byPath.constFind(from);
        if (at == byPath.constEnd())
            continue;
        DariVado& file = items_[size_t(*at)];
        byPath.erase(at);
        file.url = to;
        filesChanged();
        done.returned.push_back(file.id);
        motion.ids.push_back(file.id);
        if (!movedToDuplicates_.contains(file.id))
            if (const Bucket* bucket = plannedBucket(file.id))
                motion.bucketFor.insert(file.id, bucket->id);
        Q_EMIT fileReturned(file.id, from, to);
    }
    for (const QUuid& id : done.returned) {
        movedAway_.remove(id);
        movedToDuplicates_.remove(id);
    }
    filesChanged();
    motion.total = int(done.returned.size());
    countDuplicates();
    const QPointer<TidyRun> self(this);
    runMotion(motion, [self, done] {
        if (!self || self->phase_ != Phase::undoing)
            return;
        self->assessScoreThen([self, done] {
            if (!self || self->phase_ != Phase::undoing)
                return;
            self->setPhase(Phase::ready);
            Q_EMIT self->notice(done.summary, QStringLiteral("arrow.uturn.backward.circle.fill"));
            Q_EMIT self->undoFinished(done);
        });
    });
}

// ---- Counts and the score ----------------------------------------------------------

QStringList TidyRun::existingFolders() const
{
    QStringList names;
    if (!folder_)
        return names;
    const QString root = Path::clean(*folder_);
    for (const Scanner::Skipped& entry : skipped_)
        if (entry.reason == Scanner::Skip::folder && Path::clean(QFileInfo(entry.url).path()) == root)
            names << QFileInfo(entry.url).fileName();
    return names;
}

std::vector<DariVado> TidyRun::unsureFiles() const { return Reasons::unsure(presentFiles(), plan_, taught_.sources()); }

void TidyRun::countUnsure()
{
    const quint64 ticket = ++unsureTicket_;
    if (items_.size() < walkOnWorkerFrom) {
        unsureCount_ = int(Reasons::unsure(presentFiles(), plan_, taught_.sources()).size());
        return;
    }
    auto countOn = [this, ticket, plan = plan_, sources = taught_.sources()](std::shared_ptr<const std::vector<DariVado>> files) {
        if (ticket != unsureTicket_)
            return;
        const QPointer<TidyRun> self(this);
        background_.start([self, ticket, files = std::move(files), plan, sources] {
            const int count = int(Reasons::unsure(*files, plan, sources).size());
            deliver(self, [self, ticket, count] {
                if (ticket != self->unsureTicket_)
                    return;
                self->unsureCount_ = count;
                Q_EMIT self->planEdited();
            });
        });
    };
    presentFilesThen(std::move(countOn));
}

void TidyRun::countDuplicates()
{
    const quint64 ticket = ++copiesTicket_;
    auto count = [](const std::vector<DariVado>& files) {
        std::vector<DariVado> read;
        for (const DariVado& file : files)
            if (file.analysed)
                read.push_back(file);
        int extras = 0;
        for (const DuplicateGroup& group : Duplicates::find(read))
            extras += int(group.extras().size());
        return extras;
    };
    if (items_.size() < walkOnWorkerFrom) {
        duplicateExtras_ = count(presentFiles());
        return;
    }
    const QPointer<TidyRun> self(this);
    background_.start([self, ticket, count, files = presentShared()] {
        const int extras = count(*files);
        deliver(self, [self, ticket, extras] {
            if (ticket != self->copiesTicket_)
                return;
            self->duplicateExtras_ = extras;
            Q_EMIT self->itemsChanged();
        });
    });
}

// Everything a score is made from, taken on the main thread so the scoring
// itself can run anywhere.
struct TidyRun::ScoreInput {
    QString name;
    std::shared_ptr<const std::vector<DariVado>> present;
    VizeVuzi plan;
    int messy = 0;
    int unsure = 0;
    std::map<QString, QString> projectFolders;
    QDateTime now;
    Reasons::Sources sources;

    TidyScore::Assessment assess() const
    {
        std::vector<DariVado> read;
        for (const DariVado& file : *present)
            if (file.analysed)
                read.push_back(file);
        int extras = 0;
        for (const DuplicateGroup& group : Duplicates::find(read))
            extras += int(group.extras().size());
        return TidyScore::assess(name, *present, plan, extras, messy, unsure, projectFolders, now, sources);
    }
};

TidyRun::ScoreInput TidyRun::scoreInput() const
{
    ScoreInput input;
    input.name = folderName(*folder_);
    input.sources = taught_.sources();
    const QString home = QDir::homePath();
    for (const auto& project : input.sources.known.projects) {
        for (const QString& base : {QStringLiteral("Desktop/Projects"), QStringLiteral("Documents/Projects"), QStringLiteral("Projects"), QStringLiteral("Desktop")}) {
            const QString candidate = home + QLatin1Char('/') + base + QLatin1Char('/') + project.name;
            if (!QFileInfo::exists(candidate) || Mover::isInside(candidate, *folder_) || Mover::isInside(*folder_, candidate))
                continue;
            input.projectFolders[project.name] = candidate;
            break;
        }
    }
    input.plan = plan_;
    for (auto it = input.plan.newNames.begin(); it != input.plan.newNames.end();)
        it = movedAway_.contains(it.key()) || !positions_.contains(it.key()) ? input.plan.newNames.erase(it) : std::next(it);
    input.messy = int(std::count_if(verdicts_.begin(), verdicts_.end(), [](const FolderVerdict& v) { return v.isRecommended(); }));
    input.unsure = unsureCount_;
    input.now = Clock::shared().now();
    return input;
}

void TidyRun::keepScore(const TidyScore::Assessment& assessment)
{
    lastAssessment_ = assessment;
    lastScore_ = assessment.score;
    scored_ = true;
    Q_EMIT scoreChanged(lastScore_);
}

// Another folder opened: its score is not known until its plan is scored, and
// the last folder's score must not pass for it meanwhile (nor as the "before" of its sort).
void TidyRun::forgetScore()
{
    ++scoreTicket_;
    lastAssessment_ = {};
    lastScore_ = 0;
    scored_ = false;
}

TidyScore::Assessment TidyRun::assessScore()
{
    if (!folder_)
        return {};
    ++scoreTicket_; // a score still being made elsewhere is older than this one
    ScoreInput input = scoreInput();
    input.present = presentShared();
    keepScore(input.assess());
    return lastAssessment_;
}

void TidyRun::assessScoreThen(std::function<void()> then)
{
    if (!folder_ || items_.size() < walkOnWorkerFrom) {
        assessScore();
        then();
        return;
    }
    const QPointer<TidyRun> self(this);
    const quint64 generation = generation_;
    const quint64 ticket = ++scoreTicket_;
    auto input = std::make_shared<ScoreInput>(scoreInput());
    presentFilesThen([this, self, generation, ticket, input, then = std::move(then)](std::shared_ptr<const std::vector<DariVado>> present) {
        input->present = std::move(present);
        background_.start([self, generation, ticket, input, then] {
            auto assessment = std::make_shared<TidyScore::Assessment>(input->assess());
            deliver(self, [self, generation, ticket, assessment, then] {
                if (generation != self->generation_)
                    return;
                if (ticket == self->scoreTicket_)
                    self->keepScore(*assessment);
                // The score panel redraws for the new score; what waited for it
                // (the done card after a sort) takes a turn of its own.
                self->later([self, generation, then] {
                    if (generation == self->generation_)
                        then();
                });
            });
        });
    });
}
