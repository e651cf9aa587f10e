#include "moves/Journal.h"

#include "core/AppConfig.h"
#include "core/EventHub.h"
#include "platform/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QSaveFile>
#include <algorithm>

Q_LOGGING_CATEGORY(lcJournal, "com.varnok.tresk.journal")

namespace Journal {

namespace {

struct Cache {
    QString folder;
    std::optional<QDateTime> modified;
    bool withDemo = false; // a demo run lists demo batches too
    std::vector<Batch> batches;
};

QMutex cacheLock;
std::optional<Cache> cached;

QString idText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

QString markerOf(const QUuid& id) { return folder() + QLatin1Char('/') + idText(id) + QStringLiteral(".running"); }

std::optional<QDateTime> modifiedDate(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    return info.lastModified().toUTC();
}

// Marks the moves a crashed run made after its last checkpoint.
void reconcile(Batch& batch)
{
    for (Batch::Move& move : batch.moves) {
        if (!move.done && FileSystem::exists(move.to) && !FileSystem::exists(move.from))
            move.done = true;
    }
}

std::optional<Batch> readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    auto batch = Batch::fromJsonText(file.readAll());
    if (batch && QFile::exists(markerOf(batch->id)))
        reconcile(*batch);
    return batch;
}

bool keepsDemo() { return AppConfig::supportFolderOverride().has_value(); }

std::vector<Batch> readAll()
{
    const QString path = folder();
    std::vector<Batch> batches;
    const QStringList names = QDir(path).entryList(QDir::Files | QDir::Hidden, QDir::Unsorted);
    const bool keepDemo = keepsDemo();
    for (const QString& name : names) {
        if (!name.endsWith(QStringLiteral(".json")) || name == QStringLiteral(".json"))
            continue;
        auto batch = readFile(path + QLatin1Char('/') + name);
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

void clearCache()
{
    QMutexLocker locker(&cacheLock);
    cached.reset();
}

} // namespace

QString folder() { return AppConfig::supportFolder() + QStringLiteral("/Journal"); }

QString fileOf(const QUuid& id) { return folder() + QLatin1Char('/') + idText(id) + QStringLiteral(".json"); }

bool save(const Batch& batch)
{
    FileSystem::makePath(folder());
    const QByteArray text = batch.toJsonText();
    bool ok = false;
    if (!text.isEmpty()) {
        // QSaveFile flushes the new file to disk before it replaces the old
        // one; the folder is flushed after, so the rename itself is durable.
        QSaveFile file(fileOf(batch.id));
        ok = file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
        ok = ok && FileSystem::syncFolder(folder());
    }
    if (!ok)
        qCWarning(lcJournal) << "could not write the journal file of batch" << idText(batch.id);
    clearCache();
    Q_EMIT EventHub::shared().journalSaved();
    return ok;
}

std::vector<Batch> all()
{
    const QString path = folder();
    const auto modified = modifiedDate(path);
    const bool withDemo = keepsDemo();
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

std::optional<Batch> lastUndoable()
{
    for (const Batch& batch : all()) {
        if (batch.undone || batch.purged.value_or(false))
            continue;
        if (batch.movedCount() > 0 || !batch.createdFolders.isEmpty() || batch.iconPositions)
            return batch;
    }
    return std::nullopt;
}

std::optional<Batch> batch(const QUuid& id) { return readFile(fileOf(id)); }

bool isDemo(const Batch& batch) { return batch.demo; }

bool beginRun(const QUuid& id)
{
    FileSystem::makePath(folder());
    QFile marker(markerOf(id));
    if (!marker.open(QIODevice::WriteOnly))
        return false;
    marker.close();
    return FileSystem::syncFile(markerOf(id)) && FileSystem::syncFolder(folder());
}

void endRun(const QUuid& id)
{
    if (QFile::remove(markerOf(id)))
        clearCache();
}

bool isRunning(const QUuid& id) { return QFile::exists(markerOf(id)); }

} // namespace Journal
