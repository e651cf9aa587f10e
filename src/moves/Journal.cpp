#include "moves/Journal.h"

#include "core/EventHub.h"
#include "platform/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QSaveFile>
#include <QSet>
#include <algorithm>
#include <charconv>
#include <csignal>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcJournal, "com.varnok.tresk.journal")

namespace {

struct Cache {
    QString folder;
    std::optional<QDateTime> modified;
    bool withDemo = false; // a demo run lists demo batches too
    std::vector<Batch> batches;
};

// A journal file as this process last wrote or parsed it: read back while
// the file is unchanged (the next refresh after any save, an undo right after
// its run), it is not parsed again. A batch of thousands of moves takes a
// good while to parse, and every save makes the journal be read afresh.
struct KnownFile {
    FileSystem::Identity version;
    Batch batch;
};

QMutex cacheLock;
std::optional<Cache> cached;
QHash<QString, KnownFile> knownFiles;

QString idText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

std::optional<QDateTime> modifiedDate(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    return info.lastModified().toUTC();
}

// What a companion log says about its run.
struct Log {
    qint64 pid = 0;
    std::vector<size_t> done;
    std::vector<size_t> partial;
    std::vector<size_t> placed;
    QStringList folders;
    std::vector<std::pair<size_t, QString>> temporaries;
    // A drive's run: its moves as it recorded them, the provider's facts of
    // those it made, and the folders it made there.
    std::vector<std::pair<size_t, Batch::Move>> moves;
    std::vector<std::pair<size_t, RemoteSteps::Step>> steps;
    std::vector<std::pair<QString, QString>> remoteFolders;
};

QString pathFromLog(const QByteArray& text) { return Path::decode(QByteArray::fromPercentEncoding(text)); }
QByteArray textToLog(const QString& text) { return text.toUtf8().toPercentEncoding(); }
QString textFromLog(const QByteArray& text) { return QString::fromUtf8(QByteArray::fromPercentEncoding(text)); }

// "move <index> <from> <to>", "step <index> <id> <from parent> <to parent> <old name>", "made <path> <id>"
void readRemoteLine(Log& log, const QByteArray& kind, const QByteArray& value)
{
    const QList<QByteArray> parts = value.split(' ');
    bool ok = false;
    if (kind == "made" && parts.size() == 2) {
        log.remoteFolders.emplace_back(pathFromLog(parts[0]), textFromLog(parts[1]));
        return;
    }
    const qulonglong index = parts.value(0).toULongLong(&ok);
    if (!ok)
        return;
    if (kind == "move" && parts.size() == 3)
        log.moves.emplace_back(size_t(index), Batch::Move {pathFromLog(parts[1]), pathFromLog(parts[2])});
    else if (kind == "step" && parts.size() == 5)
        log.steps.emplace_back(size_t(index), RemoteSteps::Step {textFromLog(parts[1]), textFromLog(parts[2]), textFromLog(parts[3]), textFromLog(parts[4])});
}

std::optional<Log> readLog(const QString& marker)
{
    QFile file(marker);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    Log log;
    // A line cut short by a kill has no newline and is left out.
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (line.contains('\0'))
            continue; // never written whole
        const qsizetype space = line.indexOf(' ');
        if (space <= 0)
            continue;
        const QByteArray kind = line.left(space);
        const QByteArray value = line.mid(space + 1);
        bool ok = false;
        if (kind == "pid")
            log.pid = value.toLongLong();
        else if (kind == "done" || kind == "partial" || kind == "placed") {
            const qulonglong index = value.toULongLong(&ok);
            if (ok)
                (kind == "done" ? log.done : kind == "partial" ? log.partial : log.placed).push_back(size_t(index));
        } else if (kind == "folder") {
            log.folders.append(pathFromLog(value));
        } else if (kind == "move" || kind == "step" || kind == "made") {
            readRemoteLine(log, kind, value);
        } else if (kind == "temporary") {
            const qsizetype at = value.indexOf(' ');
            const qulonglong index = value.left(at).toULongLong(&ok);
            if (at > 0 && ok)
                log.temporaries.emplace_back(size_t(index), pathFromLog(value.mid(at + 1)));
        }
    }
    return log;
}

// Marks what a run that ended without its final save really did: the
// moves and folders its log names, then every move whose source is gone and
// whose target is there (one may have landed just before the kill, its line
// not yet written).
void reconcile(Batch& batch, const Log& log)
{
    // A drive's run records each move before the provider hears of it; the
    // batch file holds those of its last checkpoint.
    for (const auto& [index, move] : log.moves) {
        if (index == batch.moves.size())
            batch.moves.push_back(move);
    }
    if (batch.remote) {
        batch.remote->steps.resize(batch.moves.size());
        for (const auto& [index, step] : log.steps) {
            if (index < batch.remote->steps.size())
                batch.remote->steps[index] = step;
        }
        for (const auto& [path, id] : log.remoteFolders) {
            if (!batch.remote->folderIDs.contains(id)) {
                batch.createdFolders.append(path);
                batch.remote->folderIDs.append(id);
            }
        }
    }
    for (const size_t index : log.done) {
        if (index < batch.moves.size())
            batch.moves[index].done = true;
    }
    for (const size_t index : log.partial) {
        if (index < batch.moves.size())
            batch.moves[index].partial = true;
    }
    // A copy across file systems that took its real name is the move,
    // whatever the source still holds: undo reconciles the two.
    std::vector<size_t> placed = log.placed;
    // A kill can land between the copy's rename and its log line: the copy
    // is then at `to` under its real name while its temporary name is gone.
    for (const auto& [index, temporary] : log.temporaries) {
        if (index < batch.moves.size() && !FileSystem::exists(temporary) && FileSystem::exists(batch.moves[index].to))
            placed.push_back(index);
    }
    for (const size_t index : placed) {
        if (index < batch.moves.size() && !batch.moves[index].done) {
            batch.moves[index].done = true;
            batch.moves[index].partial = true;
        }
    }
    for (const QString& folder : log.folders) {
        if (!batch.createdFolders.contains(folder) && FileSystem::isFolder(folder))
            batch.createdFolders.append(folder);
    }
    for (Batch::Move& move : batch.moves) {
        if (!move.done && FileSystem::exists(move.to) && !FileSystem::exists(move.from))
            move.done = true;
    }
}

bool processIsGone(qint64 pid) { return pid <= 0 || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH); }

std::optional<Batch> parsed(const QString& path)
{
    const auto version = FileSystem::identity(path);
    if (version) {
        QMutexLocker locker(&cacheLock);
        const auto known = knownFiles.constFind(path);
        if (known != knownFiles.constEnd() && known->version == *version)
            return known->batch;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    auto batch = Batch::fromJsonText(file.readAll());
    // Kept only when the file did not change while it was read.
    if (batch && version && FileSystem::identity(path) == version) {
        QMutexLocker locker(&cacheLock);
        knownFiles.insert(path, KnownFile {*version, *batch});
    }
    return batch;
}

// The batch file merged with its run's log, when the run left one.
std::optional<Batch> readFile(const QString& path, const std::function<QString(const QUuid&)>& markerOf)
{
    auto batch = parsed(path);
    if (batch) {
        if (const auto log = readLog(markerOf(batch->id)))
            reconcile(*batch, *log);
    }
    return batch;
}

void clearCache()
{
    QMutexLocker locker(&cacheLock);
    cached.reset();
}

bool undoable(const Batch& batch)
{
    if (batch.undone || batch.purged.value_or(false))
        return false;
    return batch.movedCount() > 0 || !batch.createdFolders.isEmpty() || batch.iconPositions;
}

} // namespace

Journal::Journal(SupportFolder support)
    : support_(std::move(support))
{
}

QString Journal::markerOf(const QUuid& id) const { return folder() + QLatin1Char('/') + idText(id) + QStringLiteral(".running"); }

// The journal names every file the user has: only they may read it.
void Journal::makeFolder() const
{
    (void)support_.make();
    const QString path = folder();
    (void)FileSystem::makePath(path);
    ::chmod(Path::encode(path).constData(), 0700);
}

std::vector<Batch> Journal::readAll() const
{
    const QString path = folder();
    std::vector<Batch> batches;
    const QStringList names = QDir(path).entryList(QDir::Files | QDir::Hidden, QDir::Unsorted);
    {
        // Files gone from the journal (purged, or another journal's) are forgotten.
        QMutexLocker locker(&cacheLock);
        const QString prefix = path + QLatin1Char('/');
        const QSet<QString> present(names.begin(), names.end());
        for (auto it = knownFiles.begin(); it != knownFiles.end();)
            it = !it.key().startsWith(prefix) || !present.contains(it.key().mid(prefix.size())) ? knownFiles.erase(it) : std::next(it);
    }
    const bool keepDemo = marksDemo();
    const auto markers = [this](const QUuid& id) { return markerOf(id); };
    for (const QString& name : names) {
        if (!name.endsWith(QStringLiteral(".json")) || name == QStringLiteral(".json"))
            continue;
        auto batch = readFile(path + QLatin1Char('/') + name, markers);
        if (!batch) {
            qCWarning(lcJournal) << "skipping unreadable journal file" << name;
            continue;
        }
        if (!keepDemo && isDemo(*batch))
            continue;
        batches.push_back(std::move(*batch));
    }
    std::stable_sort(batches.begin(), batches.end(), [](const Batch& a, const Batch& b) { return a.date > b.date; });
    return batches;
}

QString Journal::folder() const { return support_.file(QStringLiteral("Journal")); }

QString Journal::fileOf(const QUuid& id) const { return folder() + QLatin1Char('/') + idText(id) + QStringLiteral(".json"); }

bool Journal::write(const Batch& batch, bool keep) const
{
    makeFolder();
    const QString path = fileOf(batch.id);
    // The flush is checked before the commit: a buffered write that meets a
    // full disk fails only then, and the commit would still put the cut file
    // in place of the old one. The folder is flushed after, so the rename
    // itself is durable.
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly) && batch.writeJsonText([&](std::string_view piece) {
        return file.write(piece.data(), qint64(piece.size())) == qint64(piece.size());
    });
    ok = ok && file.flush() && file.commit() && bool(FileSystem::syncFolder(folder()));
    const auto version = ok && keep ? FileSystem::identity(path) : std::nullopt;
    if (!ok)
        qCWarning(lcJournal) << "could not write the journal file of batch" << idText(batch.id);
    {
        QMutexLocker locker(&cacheLock);
        if (version)
            knownFiles.insert(path, KnownFile {*version, batch});
        else
            knownFiles.remove(path);
    }
    clearCache();
    Q_EMIT EventHub::shared().journalSaved();
    return ok;
}

bool Journal::save(const Batch& batch) const { return write(batch, true); }

bool Journal::checkpoint(const Batch& batch) const { return write(batch, false); }

std::vector<Batch> Journal::all() const
{
    const QString path = folder();
    const auto modified = modifiedDate(path);
    const bool withDemo = marksDemo();
    {
        QMutexLocker locker(&cacheLock);
        if (cached && cached->folder == path && cached->modified == modified && cached->withDemo == withDemo)
            return cached->batches;
    }
    std::vector<Batch> batches = readAll();
    QMutexLocker locker(&cacheLock);
    cached = Cache{path, modified, withDemo, batches};
    return batches;
}

std::optional<Batch> Journal::lastUndoable() const
{
    for (const Batch& batch : all())
        if (undoable(batch))
            return batch;
    return std::nullopt;
}

bool Journal::hasUndoable() const
{
    const QString path = folder();
    const auto modified = modifiedDate(path);
    const bool withDemo = marksDemo();
    {
        // The window asks on every refresh: the cached batches are looked at
        // in place, not copied (a big batch holds thousands of moves).
        QMutexLocker locker(&cacheLock);
        if (cached && cached->folder == path && cached->modified == modified && cached->withDemo == withDemo)
            return std::any_of(cached->batches.begin(), cached->batches.end(), undoable);
    }
    const std::vector<Batch> batches = all();
    return std::any_of(batches.begin(), batches.end(), undoable);
}

std::optional<Batch> Journal::batch(const QUuid& id) const
{
    return readFile(fileOf(id), [this](const QUuid& of) { return markerOf(of); });
}

bool Journal::isDemo(const Batch& batch) { return batch.demo; }

std::optional<Journal::Run> Journal::Run::begin(const Journal& journal, const QUuid& id)
{
    journal.makeFolder();
    const QByteArray path = Path::encode(journal.markerOf(id));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::nullopt;
    Run run(journal, id, FileSystem::AppendLog::adopt(fd));
    run.append("pid " + QByteArray::number(qint64(::getpid())) + '\n');
    if (!run.log_.sync() || !FileSystem::syncFolder(journal.folder()))
        return std::nullopt; // the destructor closes it; the caller ends the run
    return run;
}

Journal::Run::Run(const Journal& journal, QUuid id, FileSystem::AppendLog log)
    : journal_(journal)
    , id_(id)
    , log_(std::move(log))
{
}

Journal::Run::Run(Run&& other) noexcept
    : journal_(other.journal_)
    , id_(other.id_)
    , log_(std::move(other.log_))
{
}

Journal::Run::~Run() = default;

void Journal::Run::append(QByteArrayView line)
{
    if (log_.isOpen() && !log_.append(line))
        qCWarning(lcJournal) << "could not append to the run log of" << idText(id_);
}

void Journal::Run::indexLine(std::string_view kind, size_t index)
{
    // Built on the stack: one line per move of a long run.
    char line[48];
    char* end = std::copy(kind.begin(), kind.end(), line);
    *end++ = ' ';
    end = std::to_chars(end, line + sizeof line - 1, index).ptr;
    *end++ = '\n';
    append(QByteArrayView(line, end - line));
}

void Journal::Run::folder(const QString& path) { append("folder " + Path::encode(path).toPercentEncoding("/") + '\n'); }

void Journal::Run::temporary(size_t index, const QString& path)
{
    append("temporary " + QByteArray::number(qulonglong(index)) + ' ' + Path::encode(path).toPercentEncoding("/") + '\n');
}

void Journal::Run::move(size_t index, const Batch::Move& move)
{
    append("move " + QByteArray::number(qulonglong(index)) + ' ' + Path::encode(move.from).toPercentEncoding("/") + ' '
           + Path::encode(move.to).toPercentEncoding("/") + '\n');
}

void Journal::Run::step(size_t index, const RemoteSteps::Step& step)
{
    append("step " + QByteArray::number(qulonglong(index)) + ' ' + textToLog(step.id) + ' ' + textToLog(step.fromParent) + ' '
           + textToLog(step.toParent) + ' ' + textToLog(step.oldName) + '\n');
}

void Journal::Run::remoteFolder(const QString& path, const QString& id)
{
    append("made " + Path::encode(path).toPercentEncoding("/") + ' ' + textToLog(id) + '\n');
}

void Journal::Run::placed(size_t index) { indexLine("placed", index); }

void Journal::Run::done(size_t index) { indexLine("done", index); }

void Journal::Run::partial(size_t index) { indexLine("partial", index); }

void Journal::Run::end()
{
    log_.close();
    journal_.endRun(id_);
}

void Journal::endRun(const QUuid& id) const
{
    if (QFile::remove(markerOf(id)))
        clearCache();
}

bool Journal::isRunning(const QUuid& id) const { return QFile::exists(markerOf(id)); }

std::optional<Batch> Journal::recover(const QUuid& id) const
{
    const auto log = readLog(markerOf(id));
    if (!log || (!processIsGone(log->pid) && log->pid != qint64(::getpid())))
        return std::nullopt;
    auto batch = this->batch(id);
    for (const auto& [index, temporary] : log->temporaries) {
        if (FileSystem::exists(temporary) && FileSystem::removeTree(temporary))
            qCInfo(lcJournal) << "removed an unfinished copy" << temporary;
    }
    if (!batch) {
        endRun(id); // a log without its batch: nothing moved before the first save
        return std::nullopt;
    }
    // A run cut off by a crash: the journal keeps only what really moved, and
    // remembers how many were planned, so the person can be told.
    const int planned = int(batch->moves.size());
    if (log->pid != qint64(::getpid()) && batch->movedCount() < planned) {
        if (batch->remote) {
            // Each move keeps its provider's facts beside it.
            auto& steps = batch->remote->steps;
            steps.resize(batch->moves.size());
            for (size_t i = batch->moves.size(); i-- > 0;)
                if (!batch->moves[i].done)
                    steps.erase(steps.begin() + qsizetype(i));
        }
        std::erase_if(batch->moves, [](const Batch::Move& move) { return !move.done; });
        for (qsizetype i = batch->createdFolders.size() - 1; i >= 0; --i)
            if (FileSystem::removeFolder(batch->createdFolders[i])) // only an empty one goes
                batch->createdFolders.removeAt(i);
        batch->cutShortOf = planned;
        qCInfo(lcJournal) << "settled a run cut off after" << batch->moves.size() << "of" << planned << "moves" << idText(id);
    }
    if (save(*batch))
        endRun(id);
    return batch;
}

std::optional<Batch> Journal::takeCutShort(const QString& root) const
{
    std::optional<Batch> told;
    for (Batch batch : all()) {
        if (!batch.cutShortOf || batch.root != root)
            continue;
        if (!told && !batch.undone)
            told = batch;
        batch.cutShortOf.reset();
        if (!save(batch))
            return std::nullopt; // not cleared: it is told next time rather than twice now
    }
    return told;
}

void Journal::recoverAll() const
{
    const QStringList markers = QDir(folder()).entryList({QStringLiteral("*.running")}, QDir::Files | QDir::Hidden);
    for (const QString& name : markers) {
        const QUuid id = QUuid::fromString(name.chopped(int(qstrlen(".running"))));
        if (!id.isNull())
            recover(id);
    }
}
