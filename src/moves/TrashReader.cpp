/*
 * Lists the Trash, groups its entries, and empties it either into a holding folder as a journaled
 * batch or for good. purgeExpired later deletes what such a batch still holds once its keep date
 * has passed, and adds the bytes to the savings, whereas empty only returns its count. An entry
 * and its .trashinfo belong together by name, so they are moved and renamed as a pair. Before an
 * entry is moved or deleted, its path is checked to lie below the Trash or, for held copies, below
 * the safety folder.
 */
#include "moves/TrashReader.h"

#include "platform/Path.h"

#include "core/L.h"
#include "moves/Journal.h"
#include "moves/Mover.h"
#include "moves/Savings.h"
#include "platform/DiskUsage.h"
#include "platform/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <algorithm>

namespace TrashReader {

namespace {

const QString infoSuffix = QStringLiteral(".trashinfo");

QString joined(const QString& folder, const QString& name) { return folder + QLatin1Char('/') + name; }
QString parentOf(const QString& path) { return Path::parentOf(Path::clean(path)); }
QString nameOf(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

// "DeletionDate=2026-05-01T10:20:30" of a .trashinfo, in local time.
std::optional<QDateTime> deletionDate(const QString& info)
{
    QFile file(info);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Reads at most 64 KB, so an oversized file cannot fill the memory.
    const QList<QByteArray> lines = file.read(64 * 1024).split('\n');
    for (const QByteArray& line : lines) {
        if (!line.startsWith("DeletionDate="))
            continue;
        // 13 is the length of "DeletionDate=". Trimming also drops a carriage return at the end of
        // the line, and an invalid date lets the search go on.
        const QDateTime date = QDateTime::fromString(QString::fromUtf8(line.mid(13)).trimmed(), Qt::ISODate);
        if (date.isValid())
            return date.toUTC();
    }
    return std::nullopt;
}

// Judged by the folder that holds the entry, so a link in the Trash counts as
// the link it is, not as wherever it points.
bool holds(const QString& folder, const QString& entry)
{
    // Turns down the folder itself and a path without a last name, such as "/". Entries deeper
    // down pass as well as direct ones.
    return !nameOf(Path::clean(entry)).isEmpty() && Path::clean(entry) != Path::clean(folder)
        && Mover::isInside(parentOf(entry), folder);
}

bool isStrictlyInside(const QString& item, const QString& trash) { return holds(trash, item); }

// A name free in the holding folder for the item and for its .trashinfo
// alike, so the pair still belongs together when it comes back.
QString pairedName(const QString& name, const QString& files, const QString& info)
{
    // Each refused name goes into this set, so freeName has to offer another. If "a.pdf" is free
    // among the files but "a.pdf.trashinfo" is taken, "a 2.pdf" is tried next.
    std::set<QString> taken;
    for (;;) {
        const QString candidate = nameOf(Mover::freeName(name, files, taken));
        if (!FileSystem::exists(joined(info, candidate + infoSuffix)))
            return candidate;
        taken.insert(joined(files, candidate));
    }
}

} // namespace

QString Item::name() const { return nameOf(url); }

QString folder()
{
    return Path::clean(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash/files"));
}

QString safetyFolder(const SupportFolder& support) { return support.file(QStringLiteral("Recently emptied")); }

// Two folders up, then into info: /T/files/a.pdf gives /T/info/a.pdf.trashinfo, with the item's
// own extension kept.
QString infoFile(const QString& item) { return joined(parentOf(parentOf(item)) + QStringLiteral("/info"), nameOf(item) + infoSuffix); }

std::optional<std::vector<Item>> items(const QString& trash)
{
    const auto names = FileSystem::entries(trash);
    // Keeps a folder that cannot be listed apart from an empty one, which gives an empty list.
    if (!names)
        return std::nullopt;
    std::vector<Item> found;
    for (const QString& name : *names) {
        if (name == QLatin1String(".DS_Store"))
            continue;
        Item item;
        item.url = joined(trash, name);
        item.deleted = deletionDate(infoFile(item.url));
        // Without a usable .trashinfo, the modification time stands in for the deletion date.
        if (!item.deleted)
            item.deleted = DiskUsage::modified(item.url);
        item.bytes = size(item.url, FileSystem::isFolder(item.url));
        found.push_back(item);
    }
    std::stable_sort(found.begin(), found.end(), [](const Item& a, const Item& b) { return a.bytes > b.bytes; });
    return found;
}

qint64 size(const QString& path, bool isFolder) { return isFolder ? DiskUsage::below(path) : DiskUsage::allocated(path); }

Group groupOf(const Item& item, const QDateTime& now)
{
    // Size is tested before age, so an old item of 100,000,000 bytes or more is only in the big
    // group.
    if (item.bytes >= bigAbove)
        return Group::big;
    // Exactly 30 days, 2,592,000 seconds, is not yet a while. An item without a date falls through
    // to everything else.
    if (item.deleted && item.deleted->secsTo(now) > qint64(oldAfterDays * 86400))
        return Group::aWhile;
    return Group::everythingElse;
}

QString title(Group group)
{
    switch (group) {
    case Group::big:
        return L::t(QStringLiteral("Big"), QStringLiteral("عناصر كبيرة"));
    case Group::aWhile:
        return L::t(QStringLiteral("In the Trash a while"), QStringLiteral("في سلة المهملات منذ مدة"));
    case Group::everythingElse:
        break;
    }
    return L::t(QStringLiteral("Everything else"), QStringLiteral("كل ما عدا ذلك"));
}

QString group(const Item& item, const QDateTime& now) { return title(groupOf(item, now)); }

Batch emptySafely(const Journal& journal, const std::vector<Item>& items, const QString& trash, const QDateTime& now)
{
    // Two emptyings within the same second share this folder, and pairedName then keeps their
    // names apart.
    const QString holding = joined(safetyFolder(journal.support()), now.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH-mm-ss'Z'")));
    const QString heldFiles = joined(holding, QStringLiteral("files"));
    const QString heldInfo = joined(holding, QStringLiteral("info"));

    const QString home = QDir::homePath();
    // The mover keeps files inside one root, so the root must contain both the Trash and the
    // holding folder. Outside the home folder, the Trash's parent is used because it also holds
    // the info folder.
    const QString base = Mover::isInside(trash, home) ? home : parentOf(trash);
    // When the holding folder lies elsewhere, only "/" contains both.
    const QString root = Mover::isInside(holding, base) ? base : QStringLiteral("/");

    // Made before the moves, so undo never takes the holding folder away.
    (void)FileSystem::makePath(heldFiles);
    (void)FileSystem::makePath(heldInfo);

    std::vector<Mover::Pair> pairs;
    Mover::Names names;
    for (const Item& item : items) {
        if (!isStrictlyInside(item.url, trash))
            continue;
        const QString name = pairedName(item.name(), heldFiles, heldInfo);
        pairs.push_back({item.url, heldFiles});
        names[item.url] = name;
        const QString info = infoFile(item.url);
        // An entry without a .trashinfo is moved alone. Otherwise both go into the same batch, so
        // one undo brings both back.
        if (FileSystem::exists(info)) {
            pairs.push_back({info, heldInfo});
            names[info] = name + infoSuffix;
        }
    }
    Batch batch = Mover::perform(journal, pairs, L::t(QStringLiteral("Emptied the Trash"), QStringLiteral("أُفرغت سلة المهملات")), root, names);
    // perform has already journaled the batch, so it is saved again to record the date that
    // purgeExpired looks for.
    batch.keptUntil = now.addSecs(qint64(keepDays * 86400));
    journal.save(batch);
    return batch;
}

qint64 empty(const std::vector<Item>& items, const QString& trash)
{
    qint64 total = 0;
    for (const Item& item : items) {
        // An item that could not be deleted adds nothing to the total and keeps its .trashinfo.
        if (!isStrictlyInside(item.url, trash) || !DiskUsage::removeAll(item.url))
            continue;
        // This is the size measured when the item was listed, not at deletion.
        total += item.bytes;
        (void)FileSystem::removeFile(infoFile(item.url));
    }
    return total;
}

qint64 purgeExpired(const Journal& journal, const QDateTime& now)
{
    qint64 total = 0;
    const QString safety = safetyFolder(journal.support());
    for (Batch batch : journal.all()) {
        // Batches without a keep date are ordinary moves and are never purged. The comparison is
        // strict, so a batch is still kept at the very moment of its date.
        if (!batch.keptUntil || !(*batch.keptUntil < now) || batch.purged.value_or(false))
            continue;
        bool allGone = true;
        for (const Batch::Move& move : batch.moves) {
            // Copies already put back or gone are passed over and do not keep the batch from
            // counting as purged.
            if (!move.done || !holds(safety, move.to) || !FileSystem::exists(move.to))
                continue;
            // Measured before the deletion, since nothing is left to measure afterwards.
            const qint64 bytes = size(move.to, FileSystem::isFolder(move.to));
            if (DiskUsage::removeAll(move.to))
                total += bytes;
            else
                allGone = false;
        }
        // Goes backwards so that a folder made inside an earlier one is removed first, which lets
        // the earlier one become empty.
        for (auto it = batch.createdFolders.crbegin(); it != batch.createdFolders.crend(); ++it)
            Mover::removeIfEmpty(*it);
        if (!allGone)
            continue; // tried again at the next launch
        batch.purged = true;
        journal.save(batch);
    }
    // Includes the bytes of batches that were only partly deleted. The next run skips the copies
    // already gone, so they are not counted twice.
    if (total > 0)
        Savings::freed(total);
    return total;
}

} // namespace TrashReader
