/*
 * Moves and renames files on a linked drive, and puts them back from the journal. For each pair
 * perform checks the paths, has Workspace find or make the target folder, picks a free name and
 * journals the move before it calls the provider; then it notes the result and updates
 * RemoteCatalog. undo replays the recorded steps backwards. Both rely on two pairs of lists
 * matching index for index: moves with steps, and created folders with their remote ids. install
 * hands both functions to LinkedDrives.
 */
#include "cloud/RemoteMover.h"

#include "cloud/CloudError.h"
#include "cloud/CloudService.h"
#include "cloud/RemoteCatalog.h"
#include "core/L.h"
#include "core/SafeName.h"
#include "moves/LinkedDrives.h"
#include "platform/Path.h"

#include <QHash>
#include <QLoggingCategory>
#include <memory>

Q_LOGGING_CATEGORY(lcRemoteMover, "com.varnok.tresk.drive")

namespace RemoteMover {

namespace {

// The batch's moves are written again after every this many.
constexpr size_t checkpointEvery = 25;

// The form in which names are compared and kept in the taken sets, so "Plan.txt" and "plan.txt"
// count as the same name.
QString lower(const QString& name) { return name.toLower(); }

// Both paths are cleaned first, so "<root>/../x" doesn't pass as inside.
bool inside(const QString& path, const QString& root) { return Path::isBelow(Path::clean(path), Path::clean(root)); }

// Every level between the root and `folder` is a name the gate lets through;
// Path::clean has already taken "." and ".." out.
bool safeLevels(const QString& folder, const QString& root)
{
    const QString cleanRoot = Path::clean(root);
    for (QString path = Path::clean(folder); path != cleanRoot; path = Path::parentOf(path)) {
        // The test against the root is repeated at each level, which also ends the climb for a
        // folder that never was below the root.
        if (!Path::isBelow(path, cleanRoot) || !SafeName::isSafeComponent(Path::lastComponent(path)))
            return false;
    }
    return true;
}

// What the person asked to call the file, or the name it has.
QString wantedName(const QString& file, const Mover::Names& names, const RemoteEntry& entry)
{
    const auto found = names.find(file);
    if (found == names.end())
        return entry.name;
    // "/" and ":" become "-", so "12:30 notes" is filed as "12-30 notes". An empty name or one
    // with a leading dot is ignored and the file keeps the name it has.
    QString wanted = found->second;
    wanted.replace(QLatin1Char('/'), QLatin1Char('-'));
    wanted.replace(QLatin1Char(':'), QLatin1Char('-'));
    if (wanted.isEmpty() || wanted.startsWith(QLatin1Char('.')))
        return entry.name;
    return wanted;
}

QString journalRefused()
{
    return L::t(QStringLiteral("The journal could not be written, so nothing more was moved."),
                QStringLiteral("تعذّرت الكتابة في السجلّ، فلم يُنقل شيء بعد ذلك."));
}

// The folder ids, listings and taken names of one batch; dropped when it ends.
class Workspace {
public:
    Workspace(CloudService& service, Batch& batch, RemoteSteps& steps, const QString& root, const QString& rootID)
        : service_(service)
        , batch_(batch)
        , steps_(steps)
    {
        // With the root known from the start, the climb in folderID has a place to end.
        known_.insert(Path::clean(root), rootID);
        root_ = Path::clean(root);
    }

    // Works from the root downwards by calling itself for the parent. For "<root>/A/B" it first
    // settles A, listing the root and making A if needed, then does the same for B inside A. None
    // when the folder is outside the root or a level can't be listed or made.
    std::optional<QString> folderID(const QString& folder)
    {
        const QString path = Path::clean(folder);
        if (const auto it = known_.find(path); it != known_.end())
            return *it;
        if (path == root_ || !Path::isBelow(path, root_))
            return std::nullopt;
        const auto parentID = folderID(Path::parentOf(path));
        if (!parentID || !listed(*parentID))
            return std::nullopt;
        const QString name = Path::lastComponent(path);
        for (const RemoteEntry& entry : listings_[*parentID]) {
            // Case is ignored, so a wanted "photos" uses an existing "Photos" instead of adding a
            // second folder. The first match in the listing wins.
            if (entry.isFolder && entry.name.compare(name, Qt::CaseInsensitive) == 0)
                return *known_.insert(path, entry.id);
        }
        try {
            const RemoteEntry made = service_.makeFolder(name, *parentID);
            // The new folder joins its parent's cached listing and gets empty ones of its own, so
            // neither has to be asked from the provider again.
            listings_[*parentID].push_back(made);
            taken_[*parentID].insert(lower(name));
            listings_.insert(made.id, {});
            taken_.insert(made.id, {});
            // Path and id are appended together, parents before children. The journal pairs them
            // by index and undo relies on the order.
            batch_.createdFolders.append(path);
            steps_.folderIDs.append(made.id);
            return *known_.insert(path, made.id);
        } catch (const CloudError& error) {
            qCWarning(lcRemoteMover) << "could not make a folder on the drive:" << error.description;
            return std::nullopt;
        }
    }

    // Fills both caches for a folder, or neither. A failure is not remembered, so the next pair
    // that needs the folder asks again.
    bool listed(const QString& folderID)
    {
        if (listings_.contains(folderID))
            return true;
        try {
            std::vector<RemoteEntry> entries = service_.list(folderID);
            std::set<QString> names;
            for (const RemoteEntry& entry : entries)
                names.insert(lower(entry.name));
            listings_.insert(folderID, std::move(entries));
            taken_.insert(folderID, std::move(names));
            return true;
        } catch (const CloudError& error) {
            qCWarning(lcRemoteMover) << "could not list a folder on the drive:" << error.description;
            return false;
        }
    }

    // Call listed first: for an unknown folder this would make an empty set, as if no name were in
    // use. Use the reference before another folder is listed or made, since inserting into a QHash
    // may move its values.
    std::set<QString>& taken(const QString& folderID) { return taken_[folderID]; }

private:
    CloudService& service_;
    Batch& batch_;
    RemoteSteps& steps_;
    QString root_;
    QHash<QString, QString> known_; // cleaned mirror path → remote id
    // Remote folder id to its entries. Files moved by the batch are not added, since only
    // subfolders are looked up here; names in use are followed in taken_.
    QHash<QString, std::vector<RemoteEntry>> listings_;
    QHash<QString, std::set<QString>> taken_;
};

// Turns a failure to make the client into a null pointer, which both callers test for.
std::shared_ptr<CloudService> serviceOf(const RemoteAccount& account)
{
    try {
        return RemoteAccounts::service(account);
    } catch (const CloudError& error) {
        qCWarning(lcRemoteMover) << "no client for the drive:" << error.description;
        return nullptr;
    }
}

// Reports where each file is now, the path it was moved to; moves that were never done are left
// out.
void missingAll(const Batch& batch, Mover::UndoResult& result)
{
    for (const Batch::Move& move : batch.moves) {
        if (move.done)
            result.missing.append(move.to);
    }
}

} // namespace

// Expects `taken` in lower case. With "report.pdf" and "report 2.pdf" taken, "Report.pdf" becomes
// "Report 3.pdf". The set is finite, so the loop always ends.
QString freeName(const QString& name, const std::set<QString>& taken)
{
    if (!taken.contains(lower(name)))
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place starts no extension: ".env" becomes ".env 2", while "a.tar.gz" becomes
    // "a.tar 2.gz".
    const bool hasExtension = dot > 0;
    const QString stem = hasExtension ? name.left(dot) : name;
    const QString extension = hasExtension ? name.mid(dot) : QString();
    for (int n = 2;; ++n) {
        const QString candidate = stem + QLatin1Char(' ') + QString::number(n) + extension;
        if (!taken.contains(lower(candidate)))
            return candidate;
    }
}

Batch perform(const Journal& journal, const std::vector<Mover::Pair>& pairs, const QString& title, const QString& root,
              const RemoteAccount& account, const Mover::Names& names, const Mover::OnMoved& onMoved,
              std::optional<Mover::Problem>* problem)
{
    Batch batch = Batch::make(title, Path::clean(root));
    batch.demo = journal.marksDemo();
    RemoteSteps steps {account.id, {}, {}};
    const std::shared_ptr<CloudService> service = serviceOf(account);
    std::optional<QString> rootID;
    try {
        rootID = service ? RemoteCatalog::folderID(root, account) : std::nullopt;
    } catch (const CloudError& error) {
        qCWarning(lcRemoteMover) << "the drive's top folder is unknown:" << error.description;
    }
    // Without a client or a root id the batch goes back empty, and nothing is written to the
    // journal.
    if (!rootID)
        return batch;
    // This is a copy, so it has to be assigned again before each later save or checkpoint to take
    // in new steps and folders.
    batch.remote = steps;
    // Only the first reason is kept; later failures don't replace it.
    auto fail = [&](const QString& reason) {
        if (problem && !*problem)
            *problem = Mover::Problem {reason};
    };

    Workspace work(*service, batch, steps, root, *rootID);
    // Each move is on record before the provider hears of it: the first in the
    // batch file, the rest in the run's log, with the batch file rewritten
    // every 25 moves and at the end.
    std::optional<Journal::Run> run;
    // How many of the made folders are on record already. Those made for the first move are saved
    // with the batch file, so the run's log starts after them.
    size_t foldersLogged = 0;
    // Puts the last move of the batch on record. It can report failure only while no run has
    // begun, that is, until one move has been recorded.
    auto record = [&]() -> bool {
        const size_t index = batch.moves.size() - 1;
        if (!run) {
            batch.remote = steps;
            if (!journal.save(batch))
                return false;
            auto begun = Journal::Run::begin(journal, batch.id);
            if (!begun)
                return false;
            run.emplace(std::move(*begun));
            foldersLogged = size_t(steps.folderIDs.size());
            return true;
        }
        // New folders are logged before the move that needed them, so one made on the drive can
        // still be found through the journal if the program stops in between.
        for (; foldersLogged < size_t(steps.folderIDs.size()); ++foldersLogged)
            run->remoteFolder(batch.createdFolders[qsizetype(foldersLogged)], steps.folderIDs[qsizetype(foldersLogged)]);
        run->move(index, batch.moves[index]);
        return true;
    };
    bool journalFailed = false;
    for (const Mover::Pair& pair : pairs) {
        // Nothing a pair names reaches the provider unless it stays inside the
        // root and every name on the way passes the gate.
        if (!inside(pair.folder, root) || !inside(pair.file, root) || !safeLevels(pair.folder, root))
            continue;
        // Only files that a scan or an earlier move recorded have an entry; without one there is
        // no remote id to send.
        const auto entry = RemoteCatalog::entry(pair.file);
        if (!entry || entry->isLocked)
            continue;
        const QString wanted = wantedName(pair.file, names, *entry);
        if (!SafeName::isSafeComponent(wanted))
            continue;
        const auto destination = work.folderID(pair.folder);
        if (!destination)
            continue;
        // The same parent means a pure rename, and with the same name as well there is nothing to
        // do.
        const bool inPlace = *destination == entry->parent;
        if (inPlace && wanted == entry->name)
            continue;
        if (!work.listed(*destination))
            continue;
        // A copy, because the file's own name is taken out only for this choice. Renaming "a.txt"
        // to "A.txt" in place then gets "A.txt" and not "A 2.txt", and a refused move leaves the
        // shared set as it was.
        std::set<QString> taken = work.taken(*destination);
        if (inPlace)
            taken.erase(lower(entry->name));
        const QString finalName = freeName(wanted, taken);
        const QString newPath = Path::joined(Path::clean(pair.folder), finalName);

        batch.moves.push_back({Path::clean(pair.file), newPath, false});
        // An empty step holds the place, so steps keep matching moves by index even when the
        // provider refuses.
        steps.steps.emplace_back();
        // Nothing was sent yet, so the move is taken out of both lists again and the batch ends
        // here.
        if (!record()) {
            batch.moves.pop_back();
            steps.steps.pop_back();
            journalFailed = true;
            fail(journalRefused());
            break;
        }
        QString newID;
        try {
            newID = service->move(entry->id, entry->parent, *destination, finalName);
        } catch (const CloudError& error) {
            qCWarning(lcRemoteMover) << "the drive refused a move:" << error.description;
            // A refused move stays in the batch as not done, which undo skips, and the remaining
            // pairs still go ahead.
            fail(error.description);
            continue;
        }
        std::set<QString>& destinationNames = work.taken(*destination);
        // Old name out before the new one goes in: a change of case alone
        // keeps the new name taken.
        if (inPlace)
            destinationNames.erase(lower(entry->name));
        destinationNames.insert(lower(finalName));
        const size_t index = batch.moves.size() - 1;
        batch.moves[index].done = true;
        steps.steps[index] = RemoteSteps::Step {newID, entry->parent, *destination, entry->name};
        // The step goes into the log before the move is marked done, so a done move comes with the
        // ids that undo needs.
        run->step(index, *steps.steps[index]);
        run->done(index);
        RemoteEntry moved = *entry;
        // The id may change with a move, as for Dropbox, where it is the item's path. Later calls
        // must use the one that move returned.
        moved.id = newID;
        moved.name = finalName;
        moved.parent = *destination;
        // The catalog follows the file, so a later move or preview finds it under its new path
        // without another scan.
        RemoteCatalog::forget(pair.file);
        RemoteCatalog::set(moved, account.id, newPath);
        if (onMoved)
            onMoved(int(index), batch.moves[index].from, newPath);
        if (batch.moves.size() % checkpointEvery == 0) {
            batch.remote = steps;
            (void)journal.checkpoint(batch);
        }
    }
    batch.remote = steps;
    const bool saved = journal.save(batch);
    // The run is ended only once the full batch is saved, because until then its log is the more
    // complete record.
    if (saved && run)
        run->end();
    if (!saved && !journalFailed)
        fail(journalRefused());
    return batch;
}

// `only` holds indexes into the batch's moves, and none means all of them. Files that can't be put
// back are reported as missing by their present path, and the others still go ahead.
Mover::UndoResult undo(const Journal& journal, const Batch& given, const std::optional<std::set<int>>& only)
{
    Batch batch = given;
    Mover::UndoResult result;
    const std::optional<RemoteAccount> account = batch.remote ? RemoteAccounts::accountWithID(batch.remote->account) : std::nullopt;
    const std::shared_ptr<CloudService> service = account ? serviceOf(*account) : nullptr;
    // Reached when the batch has no remote steps, its account is no longer linked or no client can
    // be made. The journal stays as it was, so the undo can be tried again.
    if (!service) {
        missingAll(batch, result);
        return result;
    }
    const RemoteSteps& steps = *batch.remote;
    QHash<QString, std::set<QString>> taken;
    // Lists each folder once and then keeps its names up to date as files return. A null pointer
    // means the listing failed; it is tried again for the next file.
    auto takenIn = [&](const QString& folderID) -> std::set<QString>* {
        if (const auto it = taken.find(folderID); it != taken.end())
            return &*it;
        try {
            std::set<QString> names;
            for (const RemoteEntry& entry : service->list(folderID))
                names.insert(lower(entry.name));
            return &*taken.insert(folderID, std::move(names));
        } catch (const CloudError& error) {
            qCWarning(lcRemoteMover) << "could not list a folder on the drive:" << error.description;
            return nullptr;
        }
    };

    // Last move first, so names come free in the right order. If move 0 renamed "b" to "c" and
    // move 1 then "a" to "b", going forwards would find "b" still taken and give "b 2".
    for (int i = int(batch.moves.size()) - 1; i >= 0; --i) {
        Batch::Move& move = batch.moves[size_t(i)];
        if (!move.done || (only && !only->contains(i)))
            continue;
        // A journal with fewer steps than moves gives an empty step here, not a read past the end.
        const std::optional<RemoteSteps::Step> step = size_t(i) < steps.steps.size() ? steps.steps[size_t(i)] : std::nullopt;
        // A journal edited by hand still sends nothing outside the root.
        if (!step || !SafeName::isSafeComponent(step->oldName) || !inside(move.from, batch.root) || !inside(move.to, batch.root)) {
            result.missing.append(move.to);
            continue;
        }
        std::set<QString>* names = takenIn(step->fromParent);
        if (!names) {
            result.missing.append(move.to);
            continue;
        }
        std::set<QString> free = *names;
        // For a rename within one folder the file's present name must not stand in its own way, as
        // when only the case changed.
        if (step->fromParent == step->toParent)
            free.erase(lower(Path::lastComponent(move.to)));
        // If another file has taken the old name since, this one comes back with a number, as in
        // "Report 2.pdf".
        const QString name = freeName(step->oldName, free);
        QString newID;
        try {
            newID = service->move(step->id, step->toParent, step->fromParent, name);
        } catch (const CloudError& error) {
            qCWarning(lcRemoteMover) << "the drive refused to put a file back:" << error.description;
            result.missing.append(move.to);
            continue;
        }
        if (step->fromParent == step->toParent)
            names->erase(lower(Path::lastComponent(move.to)));
        names->insert(lower(name));
        const QString restored = Path::joined(Path::parentOf(move.from), name);
        // The catalog knows the file only if it was recorded since the program started. Without an
        // entry the file is put back all the same, since the ids come from the step.
        if (auto entry = RemoteCatalog::entry(move.to)) {
            entry->id = newID;
            entry->name = name;
            entry->parent = step->fromParent;
            RemoteCatalog::forget(move.to);
            RemoteCatalog::set(*entry, account->id, restored);
        }
        // Clearing the mark makes a second undo skip this file; moves outside `only` keep theirs.
        move.done = false;
        result.restored.emplace_back(move.to, restored);
    }
    // Folders were recorded parents first, so going backwards empties a parent of its made
    // subfolders before its own turn. A failure here is ignored, because the files are already
    // back.
    for (qsizetype i = steps.folderIDs.size() - 1; i >= 0; --i) {
        try {
            (void)service->removeIfEmpty(steps.folderIDs[i]);
        } catch (const CloudError&) {
        }
    }
    // True only when no move is still marked done, so a partial undo leaves the batch open for
    // another.
    batch.undone = std::none_of(batch.moves.begin(), batch.moves.end(), [](const Batch::Move& move) { return move.done; });
    if (!journal.save(batch))
        result.problem = Mover::Problem {L::t(QStringLiteral("The files were put back, but the journal could not record it."),
                                              QStringLiteral("أُعيدت الملفات، لكن تعذّر تسجيل ذلك في السجلّ."))};
    return result;
}

// Has to run before a linked drive's folder is tidied or undone through LinkedDrives, which gets
// its lookup and both functions here.
void install()
{
    LinkedDrives::setLookup([](const QString& root) { return RemoteAccounts::account(root).has_value(); });
    LinkedDrives::setMover(
        [](const Journal& journal, const std::vector<Mover::Pair>& pairs, const QString& title, const QString& root,
           const Mover::Names& names, const Mover::OnMoved& onMoved, std::optional<Mover::Problem>* problem) {
            // The account is looked up again at the time of the move. If it was unlinked in
            // between, an empty batch goes back and nothing is moved.
            if (const auto account = RemoteAccounts::account(root))
                return perform(journal, pairs, title, root, *account, names, onMoved, problem);
            return Batch::make(title, Path::clean(root));
        },
        [](const Journal& journal, const Batch& batch, const std::optional<std::set<int>>& only) { return undo(journal, batch, only); });
}

} // namespace RemoteMover
