#include "moves/Mover.h"

#include "moves/LinkedDrives.h"
#include "core/AppConfig.h"
#include "core/L.h"
#include "core/SafeName.h"
#include "moves/DesktopIconRestore.h"
#include "moves/Journal.h"
#include "platform/FileSystem.h"

#include <QDir>
#include <QLoggingCategory>
#include <atomic>
#include <memory>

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

QString lastComponent(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString joined(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// The path as the kernel would walk it: links, "." and ".." resolved in
// order; the part that does not exist yet is appended as written.
QString resolved(const QString& path)
{
    if (const auto real = FileSystem::realPath(path))
        return *real;
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    if (trimmed.isEmpty() || trimmed == QStringLiteral("/"))
        return QStringLiteral("/");
    const QString base = resolved(parentOf(trimmed));
    const QString name = lastComponent(trimmed);
    if (name.isEmpty() || name == QStringLiteral("."))
        return base;
    if (name == QStringLiteral(".."))
        return parentOf(base);
    return joined(base, name);
}

bool below(const QString& p, const QString& q)
{
    if (p == q)
        return true;
    return p.startsWith(q.endsWith(QLatin1Char('/')) ? q : q + QLatin1Char('/'));
}

// The path a move works on: the caller's, tidied, unless tidying it would
// name another place (a ".." after a link), then the resolved one.
QString workingPath(const QString& path, const QString& place)
{
    const QString clean = QDir::cleanPath(path);
    return clean == place || resolved(clean) == place ? clean : place;
}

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

// Tries the folders from the topmost missing one down to `folder`, never the
// root itself or anything outside it; returns those it made.
QStringList prepareFolder(const QString& folder, const QString& resolvedFolder, const QString& resolvedRoot)
{
    QStringList missing;
    QString path = folder;
    QString place = resolvedFolder;
    while (!FileSystem::exists(path) && place != resolvedRoot && below(place, resolvedRoot)) {
        missing.prepend(path);
        path = parentOf(path);
        place = parentOf(place);
    }
    QStringList made;
    for (const QString& missingFolder : missing) {
        if (FileSystem::makeFolder(missingFolder))
            made.append(missingFolder);
    }
    return made;
}

} // namespace

Batch perform(const std::vector<Pair>& pairs, const QString& title, const QString& root, const Names& names,
              const OnMoved& onMoved, std::optional<Problem>* problem)
{
    BusyScope busy;
    Batch batch = Batch::make(title, QDir::cleanPath(root));
    batch.demo = AppConfig::supportFolderOverride().has_value();
    if (LinkedDrives::holds(root)) {
        // No cloud mover can be signed in yet; a mirror folder is never moved
        // as if it were local.
        Journal::save(batch);
        return batch;
    }
    const auto lock = lockFor(batch.id);
    std::lock_guard locker(*lock);

    const QString resolvedRoot = resolved(root);
    std::map<QString, QString> folderPlaces; // caller's folder path → resolved
    std::map<QString, QString> workingFolders;
    std::set<QString> prepared;
    std::set<QString> taken;
    auto placeOfFolder = [&](const QString& folder) -> const QString& {
        auto it = folderPlaces.find(folder);
        if (it == folderPlaces.end())
            it = folderPlaces.emplace(folder, resolved(folder)).first;
        return it->second;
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
        const QString& folderPlace = placeOfFolder(pair.folder);
        const QString filePlace = joined(placeOfFolder(parentOf(file)), current);
        if (!below(folderPlace, resolvedRoot) || !below(filePlace, resolvedRoot) || filePlace == resolvedRoot)
            continue;
        const auto wanted = names.find(pair.file);
        if (parentOf(filePlace) == folderPlace && wanted == names.end())
            continue;
        auto working = workingFolders.find(pair.folder);
        if (working == workingFolders.end())
            working = workingFolders.emplace(pair.folder, workingPath(pair.folder, folderPlace)).first;
        const QString& folder = working->second;
        if (prepared.insert(folder).second && !FileSystem::exists(folder))
            batch.createdFolders += prepareFolder(folder, folderPlace, resolvedRoot);
        const QString name = wanted == names.end() ? current : chosenName(wanted->second, current);
        const QString target = freeName(name, folder, taken);
        taken.insert(target);
        batch.moves.push_back({workingPath(file, filePlace), target, false});
    }

    if (!Journal::beginRun(batch.id) || !Journal::save(batch)) {
        // Nothing may move without its record: take back the folders made
        // while planning and tell the caller.
        for (auto it = batch.createdFolders.crbegin(); it != batch.createdFolders.crend(); ++it)
            removeIfEmpty(*it);
        batch.createdFolders.clear();
        Journal::endRun(batch.id);
        qCWarning(lcMover) << "journal not writable; batch" << batch.id << "not started";
        if (problem)
            *problem = Problem{journalProblem()};
        return batch;
    }

    const int every = checkpointEvery(batch.moves.size());
    for (size_t i = 0; i < batch.moves.size(); ++i) {
        Batch::Move& move = batch.moves[i];
        if (FileSystem::moveNoReplace(move.from, move.to)) {
            move.done = true;
            if (onMoved)
                onMoved(int(i), move.to);
        } else if (FileSystem::exists(move.to)) {
            continue; // taken meanwhile: never overwritten, and no checkpoint for it
        }
        if (int(i) % every == every - 1)
            Journal::save(batch);
    }
    // Until this save lands, the run marker lets a reader find the moves.
    if (Journal::save(batch))
        Journal::endRun(batch.id);
    return batch;
}

UndoResult undo(const Batch& given, const std::optional<std::set<int>>& only)
{
    BusyScope busy;
    const auto lock = lockFor(given.id);
    std::lock_guard locker(*lock);
    // The caller's copy may be stale: another undo or a crashed run since.
    Batch batch = Journal::batch(given.id).value_or(given);
    UndoResult result;
    if (batch.undone)
        return result;
    if (batch.remote)
        return result; // belongs to the cloud mover, which cannot be signed in yet
    if (batch.iconPositions) {
        DesktopIconRestore::restore(*batch.iconPositions);
        batch.undone = true;
        if (!Journal::save(batch))
            result.problem = Problem{undoProblem()};
        return result;
    }

    const QString resolvedRoot = resolved(batch.root);
    std::map<QString, QString> places; // folder → resolved, as most moves share a few folders
    auto inRoot = [&](const QString& path) {
        const QString parent = parentOf(path);
        auto it = places.find(parent);
        if (it == places.end())
            it = places.emplace(parent, resolved(parent)).first;
        const QString name = lastComponent(path);
        return name != QStringLiteral("..") && name != QStringLiteral(".") && below(joined(it->second, name), resolvedRoot);
    };
    for (int i = int(batch.moves.size()) - 1; i >= 0; --i) {
        Batch::Move& move = batch.moves[size_t(i)];
        if (!move.done || (only && !only->contains(i)))
            continue;
        // A journal file edited by hand never moves anything outside its root.
        if (!inRoot(move.to) || !inRoot(move.from)) {
            result.missing.append(move.to);
            continue;
        }
        if (!FileSystem::exists(move.to)) {
            if (FileSystem::exists(move.from)) {
                // Already back: an earlier undo moved it but could not record it.
                move.done = false;
                result.restored.emplace_back(move.to, move.from);
            } else {
                result.missing.append(move.to);
            }
            continue;
        }
        QString destination = move.from;
        if (FileSystem::exists(destination))
            destination = freeName(lastComponent(move.from), parentOf(move.from));
        FileSystem::makePath(parentOf(destination));
        if (FileSystem::moveNoReplace(move.to, destination)) {
            move.done = false;
            result.restored.emplace_back(move.to, destination);
        } else {
            result.missing.append(move.to);
        }
    }
    for (auto it = batch.createdFolders.crbegin(); it != batch.createdFolders.crend(); ++it)
        removeIfEmpty(*it);
    batch.undone = batch.movedCount() == 0;
    if (Journal::save(batch))
        Journal::endRun(batch.id);
    else
        result.problem = Problem{undoProblem()};
    return result;
}

Batch makeFolder(const QString& parent, const QString& root, const QString& named)
{
    BusyScope busy;
    Batch batch = Batch::make(QStringLiteral("New folder in ") + lastComponent(QDir::cleanPath(parent)), QDir::cleanPath(root));
    batch.demo = AppConfig::supportFolderOverride().has_value();
    QString name = SafeName::withoutControls(named).replace(QLatin1Char('/'), QLatin1Char('-'));
    if (!SafeName::isSafeComponent(name))
        name = QStringLiteral("untitled folder");
    const QString target = freeName(name, QDir::cleanPath(parent));
    if (isInside(target, root) && FileSystem::makeFolder(target))
        batch.createdFolders.append(target);
    if (!Journal::save(batch) && !batch.createdFolders.isEmpty()) {
        // An unrecorded folder could never be taken back.
        removeIfEmpty(target);
        batch.createdFolders.clear();
    }
    return batch;
}

QString freeName(const QString& name, const QString& folder, const std::set<QString>& taken)
{
    QString candidate = joined(folder, name);
    if (!FileSystem::exists(candidate) && !taken.contains(candidate))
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
        candidate = joined(folder, stem + suffix);
        if (!FileSystem::exists(candidate) && !taken.contains(candidate))
            return candidate;
    }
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
        FileSystem::removeFile(joined(folder, QStringLiteral(".DS_Store")));
    FileSystem::removeFolder(folder);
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
