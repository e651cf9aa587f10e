#include "moves/Mover.h"

#include "moves/LinkedDrives.h"
#include "core/L.h"
#include "core/SystemErrors.h"
#include "core/SafeName.h"
#include "moves/DesktopIconRestore.h"
#include "moves/Journal.h"
#include "platform/FileSystem.h"
#include "platform/FolderGuard.h"
#include "platform/Path.h"

#include <QDir>
#include <QLoggingCategory>
#include <QHash>
#include <QSet>
#include <atomic>
#include <cerrno>
#include <memory>
#include <unordered_map>

Q_LOGGING_CATEGORY(lcMover, "com.varnok.tresk.file")

namespace Mover {

namespace {

std::atomic<int> running{0};

// isBusy() is true for as long as one of these lives.
struct BusyScope {
    BusyScope() { ++running; }
    ~BusyScope() { --running; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

// One lock per batch id, so a batch is never run and undone, or undone
// twice, at the same time.
std::shared_ptr<std::mutex> lockFor(const QUuid& id)
{
    static std::mutex guard;
    static std::map<QUuid, std::weak_ptr<std::mutex>> locks;
    std::lock_guard locker(guard);
    if (locks.size() > 64)
        std::erase_if(locks, [](const auto& entry) { return entry.second.expired(); });
    std::weak_ptr<std::mutex>& slot = locks[id];
    auto lock = slot.lock();
    if (!lock) {
        lock = std::make_shared<std::mutex>();
        slot = lock;
    }
    return lock;
}

QString lastComponent(const QString& path) { return Path::lastComponent(path); }
// parentOf() as a view into the path, for look-ups made once per move.
QStringView folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringView(u"/") : QStringView(path).left(slash);
}
QString parentOf(const QString& path) { return Path::parentOf(path); }
QString joined(const QString& folder, const QString& name) { return Path::joined(folder, name); }
QString resolved(const QString& path) { return Path::resolved(path); }
bool below(const QString& p, const QString& q) { return Path::isBelow(p, q); }

// The path a move works on: the caller's, tidied, unless tidying it would
// name another place (a ".." after a link), then the resolved one.
QString workingPath(const QString& path, const QString& place)
{
    const QString clean = Path::clean(path);
    return clean == place || resolved(clean) == place ? clean : place;
}

// The folders moves go through, open for the whole run so the kernel does
// not walk every path twice per file. Each is checked against the root when
// it is used: a folder replaced by a link during the run is opened again,
// and refused when it now leads outside the root. A folder whose path holds
// no link is checked by the guard, which hears of any folder on the way
// moving or vanishing, instead of by a walk of its path before each move.
class OpenFolders {
public:
    explicit OpenFolders(QString resolvedRoot)
        : root_(std::move(resolvedRoot))
        , guard_(FileSystem::FolderGuard::make())
    {
    }

    // The folder at `path` as it is now; none when it cannot be used.
    const FileSystem::Folder* at(QStringView path)
    {
        settle();
        makeRoom(1);
        return lookUp(path);
    }

    // Both folders of one move, asking the guard once.
    std::pair<const FileSystem::Folder*, const FileSystem::Folder*> at(QStringView from, QStringView to)
    {
        settle();
        // Room for both first: opening the target must not close the source.
        makeRoom(2);
        const FileSystem::Folder* source = lookUp(from);
        if (!source)
            return {nullptr, nullptr};
        return {source, from == to ? source : lookUp(to)};
    }

private:
    struct Open {
        FileSystem::Folder folder;
        bool guarded = false; // its path holds no link, and the guard watches it
    };

    // Descriptors are few; a busy run reopens what it needs.
    void makeRoom(size_t needed)
    {
        if (open_.size() + needed > maxOpen)
            open_.clear();
    }

    // Anything on the way to a guarded folder moved: every one of them is
    // checked again from its path.
    void settle()
    {
        if (!guard_ || !guard_->changed())
            return;
        open_.clear();
        guard_->forget();
        if (guard_->changed())
            guard_.reset(); // no watcher to start again: paths are walked each time
    }

    const FileSystem::Folder* lookUp(QStringView view)
    {
        auto it = open_.find(view);
        if (it != open_.end() && (it->second.guarded || it->second.folder.stillAtPath()))
            return &it->second.folder;
        if (it != open_.end())
            open_.erase(it);
        const QString path = view.toString();
        // Watched before it is opened, so a swap in between is heard of.
        const bool watched = guard_ && guard_->watch(path);
        auto folder = FileSystem::Folder::open(path, &error_);
        if (!folder || !below(folder->realPath(), root_)) {
            if (folder) {
                qCWarning(lcMover) << "refused a folder that now leads outside the root:" << path;
                error_ = EACCES;
            }
            return nullptr;
        }
        const bool guarded = watched && folder->realPath() == path;
        return &open_.emplace(path, Open {std::move(*folder), guarded}).first->second.folder;
    }

public:
    // Why the last folder that could not be used was refused (an errno).
    int error() const { return error_; }

private:
    static constexpr size_t maxOpen = 256;
    int error_ = 0;
    QString root_;
    std::optional<FileSystem::FolderGuard> guard_;
    // Looked up by a part of a file's path, without making a string of it.
    struct Hash {
        using is_transparent = void;
        size_t operator()(QStringView path) const { return qHash(path); }
    };
    std::unordered_map<QString, Open, Hash, std::equal_to<>> open_;
};

QString journalProblem()
{
    return L::t(QStringLiteral("The journal could not be written, so nothing was moved."),
                QStringLiteral("تعذّرت الكتابة في السجلّ، لذلك لم يُنقل أي ملف."));
}

QString undoProblem()
{
    return L::t(QStringLiteral("The files were put back, but the journal could not record it."),
                QStringLiteral("أُعيدت الملفات، لكن تعذّر تسجيل ذلك في السجلّ."));
}

// What stopped the moves, in words the person can act on.
QString reasonFor(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return L::t(QStringLiteral("The disk is full."), QStringLiteral("القرص ممتلئ."));
    case ENOENT:
    case ENOTDIR:
        return L::t(QStringLiteral("The folder is no longer there."), QStringLiteral("لم يعد المجلد موجودًا."));
    case EACCES:
    case EPERM:
    case EROFS:
        return L::t(QStringLiteral("There is no permission to change that folder."), QStringLiteral("لا يوجد إذن بتغيير ذلك المجلد."));
    case EEXIST:
        return L::t(QStringLiteral("Files with the same names appeared there meanwhile."),
            QStringLiteral("ظهرت هناك في أثناء ذلك ملفات بالأسماء نفسها."));
    case EMFILE:
    case ENFILE:
        return L::t(QStringLiteral("Too many files are open at once."), QStringLiteral("الملفات المفتوحة في آن واحد كثيرة جدًا."));
    default:
        return L::t(QStringLiteral("The system said: %1."), QStringLiteral("قال النظام: %1."))
            .arg(SystemErrors::text(error));
    }
}

// Moves that never happened are left out of the journal, so the batch tells
// only what it did, and folders made for files that never came go again.
void keepOnlyWhatMoved(Batch& batch)
{
    std::erase_if(batch.moves, [](const Batch::Move& move) { return !move.done; });
    for (qsizetype i = batch.createdFolders.size() - 1; i >= 0; --i) {
        removeIfEmpty(batch.createdFolders[i]);
        if (!FileSystem::exists(batch.createdFolders[i]))
            batch.createdFolders.removeAt(i);
    }
}

// The wanted name as a single file name, or the file's own when it cannot be one.
QString chosenName(const QString& wanted, const QString& current)
{
    QString name = SafeName::withoutControls(wanted);
    name.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char(':'), QLatin1Char('-'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        return current;
    return name;
}

// Checkpoints are a courtesy: a crashed run is reconciled when it is read.
// Each one rewrites the whole batch (about 35 ms for 10,000 moves), so past
// 100 moves they thin out to four per run, keeping the journal's share of a
// long run small.
int checkpointEvery(size_t moves) { return int(std::max<size_t>(25, moves / 4)); }

constexpr qsizetype nameMax = 255; // bytes in one name on Linux file systems

// The first of "name", "stem 2.ext", "stem 3.ext" … in `folder` that
// `isTaken` (given the full path and the name) lets through.
template<typename IsTaken>
QString firstFree(const QString& name, const QString& folder, const IsTaken& isTaken)
{
    QString candidate = joined(folder, name);
    if (!isTaken(candidate, name))
        return candidate;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot + 1) : QString();
    for (qint64 n = 2;; ++n) {
        const QString suffix = QLatin1Char(' ') + QString::number(n) + (extension.isEmpty() ? QString() : QLatin1Char('.') + extension);
        // A name already at the length limit gives up the end of its stem,
        // or no free name could ever be made for it.
        while (stem.size() > 1 && FileSystem::encodeName(stem + suffix).size() > nameMax)
            stem.chop(stem.size() >= 2 && stem.at(stem.size() - 1).isLowSurrogate() && stem.at(stem.size() - 2).isHighSurrogate() ? 2 : 1);
        const QString free = stem + suffix;
        candidate = joined(folder, free);
        if (!isTaken(candidate, free))
            return candidate;
    }
}

// The folders to make for `folder`, from the topmost missing one down to it,
// never the root itself or anything outside it.
QStringList missingFolders(const QString& folder, const QString& resolvedFolder, const QString& resolvedRoot)
{
    QStringList missing;
    QString path = folder;
    QString place = resolvedFolder;
    while (!FileSystem::exists(path) && place != resolvedRoot && below(place, resolvedRoot)) {
        missing.prepend(path);
        path = parentOf(path);
        place = parentOf(place);
    }
    return missing;
}

} // namespace

Batch perform(const Journal& journal, const std::vector<Pair>& pairs, const QString& title, const QString& root, const Names& names,
              const OnMoved& onMoved, std::optional<Problem>* problem)
{
    BusyScope busy;
    Batch batch = Batch::make(title, Path::clean(root));
    batch.demo = journal.marksDemo();
    batch.moves.reserve(pairs.size());
    if (LinkedDrives::holds(root)) {
        // A mirror folder is never moved as if it were local: without the
        // drive's mover there is nothing to do but record that nothing moved.
        if (auto remote = LinkedDrives::perform(journal, pairs, title, root, names, onMoved, problem))
            return *remote;
        journal.save(batch);
        return batch;
    }
    const auto lock = lockFor(batch.id);
    std::lock_guard locker(*lock);

    const QString resolvedRoot = resolved(root);
    QHash<QString, QString> folderPlaces; // caller's folder path → resolved
    QHash<QString, QString> workingFolders;
    // What each target folder holds, listed once instead of one look-up per
    // file; none when it cannot be listed, and every name is looked up.
    QHash<QString, std::optional<QSet<QString>>> present;
    QStringList toMake; // made only once the batch is journaled
    QSet<QString> taken;
    taken.reserve(qsizetype(pairs.size()));
    auto placeOfFolder = [&](const QString& folder) -> const QString& {
        auto it = folderPlaces.find(folder);
        if (it == folderPlaces.end())
            it = folderPlaces.insert(folder, resolved(folder));
        return *it;
    };
    auto prepare = [&](const QString& folder, const QString& folderPlace) -> const std::optional<QSet<QString>>& {
        auto it = present.find(folder);
        if (it != present.end())
            return *it;
        std::optional<QSet<QString>> names;
        if (const auto listed = FileSystem::entries(folder)) {
            names = QSet<QString>(listed->cbegin(), listed->cend());
        } else if (!FileSystem::exists(folder)) {
            names.emplace(); // made by this batch, so empty
            for (const QString& missing : missingFolders(folder, folderPlace, resolvedRoot)) {
                if (!toMake.contains(missing))
                    toMake.append(missing);
            }
        }
        return *present.insert(folder, std::move(names));
    };

    for (const Pair& pair : pairs) {
        QString file = pair.file;
        while (file.size() > 1 && file.endsWith(QLatin1Char('/')))
            file.chop(1);
        const QString current = lastComponent(file);
        // Relative paths would move things relative to wherever the process runs.
        if (!file.startsWith(QLatin1Char('/')) || !pair.folder.startsWith(QLatin1Char('/')) || current.isEmpty()
            || current == QStringLiteral(".") || current == QStringLiteral(".."))
            continue;
        const QString folderPlace = placeOfFolder(pair.folder);
        const QString filePlace = joined(placeOfFolder(parentOf(file)), current);
        if (!below(folderPlace, resolvedRoot) || !below(filePlace, resolvedRoot) || filePlace == resolvedRoot)
            continue;
        const auto wanted = names.find(pair.file);
        if (parentOf(filePlace) == folderPlace && wanted == names.end())
            continue;
        auto working = workingFolders.find(pair.folder);
        if (working == workingFolders.end())
            working = workingFolders.insert(pair.folder, workingPath(pair.folder, folderPlace));
        const QString folder = *working;
        const std::optional<QSet<QString>>& there = prepare(folder, folderPlace);
        const QString name = wanted == names.end() ? current : chosenName(wanted->second, current);
        const QString target = firstFree(name, folder, [&](const QString& path, const QString& candidate) {
            return taken.contains(path) || (there ? there->contains(candidate) : FileSystem::exists(path));
        });
        taken.insert(target);
        batch.moves.push_back({workingPath(file, filePlace), target, false});
    }

    // The batch and its log exist before the first folder is made, so a
    // kill at any point leaves nothing that undo does not know of.
    std::optional<Journal::Run> run = Journal::Run::begin(journal, batch.id);
    if (!run || !journal.save(batch)) {
        if (run)
            run->end();
        else
            journal.endRun(batch.id);
        qCWarning(lcMover) << "journal not writable; batch" << batch.id << "not started";
        if (problem)
            *problem = Problem{journalProblem(), true};
        return batch;
    }
    int firstError = 0; // what stopped the first move that failed
    for (const QString& folder : toMake) {
        run->folder(folder);
        if (const FileSystem::Result made = FileSystem::makeFolder(folder))
            batch.createdFolders.append(folder);
        else if (firstError == 0)
            firstError = made.error;
    }

    OpenFolders folders(resolvedRoot);
    const int every = checkpointEvery(batch.moves.size());
    size_t failed = 0;
    for (size_t i = 0; i < batch.moves.size(); ++i) {
        Batch::Move& move = batch.moves[i];
        const auto [from, to] = folders.at(folderOf(move.from), folderOf(move.to));
        if (!from || !to) {
            ++failed;
            if (firstError == 0)
                firstError = folders.error() != 0 ? folders.error() : ENOENT;
            continue;
        }
        const FileSystem::CopySteps steps {[&](const QString& temporary) { run->temporary(i, temporary); }, [&] { run->placed(i); }};
        const FileSystem::Result moved = FileSystem::moveNoReplace(*from, lastComponent(move.from), *to, lastComponent(move.to), steps);
        if (moved) {
            move.done = true;
            move.partial = moved.partial;
            run->done(i);
            if (moved.partial)
                run->partial(i);
            if (onMoved)
                onMoved(int(i), move.from, move.to);
        } else if (moved.error == EEXIST) {
            ++failed;
            continue; // taken meanwhile: never overwritten, and no checkpoint for it
        } else {
            ++failed;
            if (firstError == 0)
                firstError = moved.error;
        }
        // The last move is followed by the final save anyway.
        if (int(i) % every == every - 1 && i + 1 < batch.moves.size())
            journal.checkpoint(batch);
    }
    if (failed > 0) {
        keepOnlyWhatMoved(batch);
        if (problem)
            *problem = Problem{reasonFor(firstError == 0 ? EEXIST : firstError), false};
    }
    // Until this save lands, the log lets a reader find the moves.
    if (journal.save(batch))
        run->end();
    return batch;
}

namespace {

// A folder that went across file systems and whose source still exists: the
// copy goes back over what is left, keeping every byte that differs.
bool isSplitFolderMove(const Batch::Move& move)
{
    if (!FileSystem::isFolder(move.to) || !FileSystem::isFolder(move.from))
        return false;
    return move.partial || !FileSystem::sameFileSystem(move.to, parentOf(move.from));
}

// Puts one done move back; the place it went to, or none.
std::optional<QString> putBack(const Batch::Move& move, OpenFolders& folders)
{
    const QString parent = parentOf(move.from);
    const FileSystem::Folder* back = folders.at(parent);
    if (!back && FileSystem::makePath(parent)) // a folder removed since is made again
        back = folders.at(parent);
    if (!back)
        return std::nullopt;
    // Rename first: the common case costs one call.
    const FileSystem::Result moved = FileSystem::moveNoReplace(move.to, *back, lastComponent(move.from));
    if (moved)
        return move.from;
    if (moved.error != EEXIST)
        return std::nullopt;
    if (isSplitFolderMove(move)) {
        const auto freePlace = [](const QString& taken) { return freeName(lastComponent(taken), parentOf(taken)); };
        if (FileSystem::mergeBack(move.to, move.from, freePlace))
            return move.from;
        return std::nullopt;
    }
    // The user's newer item at the old place is never overwritten.
    const QString destination = freeName(lastComponent(move.from), parent);
    if (FileSystem::moveNoReplace(move.to, destination))
        return destination;
    return std::nullopt;
}

} // namespace

UndoResult undo(const Journal& journal, const Batch& given, const std::optional<std::set<int>>& only)
{
    BusyScope busy;
    const auto lock = lockFor(given.id);
    std::lock_guard locker(*lock);
    // The caller's copy may be stale: another undo or a crashed run since.
    std::optional<Batch> fresh = journal.recover(given.id);
    if (!fresh)
        fresh = journal.batch(given.id);
    Batch batch = fresh.value_or(given);
    UndoResult result;
    if (batch.undone)
        return result;
    if (batch.remote)
        return LinkedDrives::undo(journal, batch, only).value_or(result);
    if (batch.iconPositions) {
        DesktopIconRestore::restore(*batch.iconPositions);
        batch.undone = true;
        if (!journal.save(batch))
            result.problem = Problem{undoProblem()};
        return result;
    }

    const QString resolvedRoot = resolved(batch.root);
    const QString cleanRoot = Path::clean(batch.root);
    QHash<QString, bool> inside; // folder → whether it resolves inside the root; most moves share a few
    // Files go back only to places really inside the root.
    auto returnsInside = [&](const QString& path) {
        const QString parent = parentOf(path);
        auto it = inside.find(parent);
        if (it == inside.end())
            it = inside.insert(parent, below(resolved(parent), resolvedRoot));
        const QString name = lastComponent(path);
        // A plain name below a folder inside the root stays inside it.
        return Path::isPlainName(name) && *it;
    };
    // They are taken from where the journal says they went, even when a
    // folder on the way was replaced by a link since; a journal edited by
    // hand still names only places below the root.
    auto wentInside = [&](const QString& path) {
        return Path::isPlainName(lastComponent(path)) && Path::clean(path) == path && below(path, cleanRoot);
    };
    OpenFolders folders(resolvedRoot);
    for (int i = int(batch.moves.size()) - 1; i >= 0; --i) {
        Batch::Move& move = batch.moves[size_t(i)];
        if (!move.done || (only && !only->contains(i)))
            continue;
        if (!wentInside(move.to) || !returnsInside(move.from)) {
            result.missing.append(move.to);
            continue;
        }
        if (const auto place = putBack(move, folders)) {
            move.done = false;
            move.partial = false;
            result.restored.emplace_back(move.to, *place);
        } else if (!FileSystem::exists(move.to) && FileSystem::exists(move.from)) {
            // Already back: an earlier undo moved it but could not record it.
            move.done = false;
            result.restored.emplace_back(move.to, move.from);
        } else {
            result.missing.append(move.to);
        }
    }
    for (auto it = batch.createdFolders.crbegin(); it != batch.createdFolders.crend(); ++it)
        removeIfEmpty(*it);
    batch.undone = batch.movedCount() == 0;
    if (journal.save(batch))
        journal.endRun(batch.id);
    else
        result.problem = Problem{undoProblem()};
    return result;
}

Batch makeFolder(const Journal& journal, const QString& parent, const QString& root, const QString& named)
{
    BusyScope busy;
    const QString place = lastComponent(Path::clean(parent));
    Batch batch = Batch::make(L::t(QStringLiteral("New folder in ") + place, QStringLiteral("مجلد جديد في ") + place), Path::clean(root));
    batch.demo = journal.marksDemo();
    QString name = SafeName::withoutControls(named).replace(QLatin1Char('/'), QLatin1Char('-'));
    if (!SafeName::isSafeComponent(name))
        name = QStringLiteral("untitled folder");
    const QString target = freeName(name, Path::clean(parent));
    if (isInside(target, root) && FileSystem::makeFolder(target))
        batch.createdFolders.append(target);
    if (!journal.save(batch) && !batch.createdFolders.isEmpty()) {
        // An unrecorded folder could never be taken back.
        removeIfEmpty(target);
        batch.createdFolders.clear();
    }
    return batch;
}

QString freeName(const QString& name, const QString& folder, const std::set<QString>& taken)
{
    return firstFree(name, folder, [&](const QString& path, const QString&) { return FileSystem::exists(path) || taken.contains(path); });
}

bool isInside(const QString& a, const QString& b) { return below(resolved(a), resolved(b)); }

void removeIfEmpty(const QString& folder)
{
    const auto names = FileSystem::entries(folder);
    if (!names)
        return;
    for (const QString& name : *names) {
        if (name != QStringLiteral(".DS_Store"))
            return;
    }
    if (!names->isEmpty())
        (void)FileSystem::removeFile(joined(folder, QStringLiteral(".DS_Store")));
    (void)FileSystem::removeFolder(folder);
}

bool isBusy() { return running.load() > 0; }

} // namespace Mover

void MoveCounter::add()
{
    std::lock_guard locker(lock_);
    ++count_;
}

qint64 MoveCounter::value() const
{
    std::lock_guard locker(lock_);
    return count_;
}

void MoveCounter::finish()
{
    std::lock_guard locker(lock_);
    count_ = finishedMark;
}
