/*
 * Saves, lists and fetches the items of one space through the service, sealing content before it
 * is sent and opening it after it comes back. Each item has its own key: lockedBody seals the
 * record with it and then seals that key with the space key, and unlock goes the other way. Plain
 * records need one "put"; files are first locked into a file on disk, then go through
 * putAndCommit. The object itself holds only the space's id, its key and the shared API, and keeps
 * no list of items.
 */
#include "securerecords/VaultSpace.h"

#include "platform/FileSystem.h"
#include "platform/RegularFile.h"
#include "securerecords/VaultFiles.h"
#include "securerecords/VaultFormat.h"

#include <QFileInfo>
#include <algorithm>

using json = nlohmann::json;

namespace {

// Takes a value of any type, as items come from the service: what isn't an object gives nothing.
std::optional<QString> itemText(const json& item, const char* key)
{
    if (!item.is_object())
        return std::nullopt;
    const auto found = item.find(key);
    if (found == item.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

// An answer's object under `key`; an empty object when it is missing or of
// another form, so the next step fails with its own words.
json answerPart(const json& answer, const char* key)
{
    const auto found = answer.find(key);
    if (found == answer.end() || !found->is_object())
        return json::object();
    return *found;
}

// Removes a scratch file when the operation that made it ends, however it ends.
class ScratchFile {
public:
    // Takes over the path only; the file need not exist yet and may never be made if locking
    // fails.
    explicit ScratchFile(QString path) : path_(std::move(path)) {}
    ~ScratchFile()
    {
        // The result is dropped because a destructor has no way to report a failed removal.
        if (!path_.isEmpty() && FileSystem::exists(path_))
            (void)FileSystem::removeFile(path_);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

private:
    QString path_;
};

void reportStep(const VaultCrypto::Progress& progress, double share)
{
    if (progress)
        progress(share);
}

} // namespace

VaultSpace::VaultSpace(QString space, QByteArray key, std::shared_ptr<const VaultAPI> api)
    : space_(std::move(space))
    , key_(std::move(key))
    , api_(std::move(api))
{
}

// The item's id is part of both labels, and sealing and opening have to build them alike. A text
// sealed for one item therefore doesn't open under the id of another.
QString VaultSpace::recordLabel(const QUuid& id) { return VaultFormat::recordRole + VaultFiles::lowerUuid(id); }
QString VaultSpace::keyLabel(const QUuid& id) { return VaultFormat::keyRole + VaultFiles::lowerUuid(id); }

// The travel flag is sent in the open next to the sealed data, where it is also stored; an unset
// flag goes as false. Callers add the type and whatever else their request needs.
VaultResult<json> VaultSpace::lockedBody(const VaultRecord& record, const QUuid& id, const QByteArray& itemKey) const
{
    const auto data = VaultCrypto::seal(record.toJson(), itemKey, recordLabel(id));
    if (!data)
        return data.error();
    const auto sealedKey = VaultCrypto::sealKey(itemKey, key_, keyLabel(id));
    if (!sealedKey)
        return sealedKey.error();
    return json {
        {"id", VaultFiles::lowerUuid(id).toStdString()},
        {"space", space_.toStdString()},
        {"data", data.value().toStdString()},
        {"key", sealedKey.value().toStdString()},
        {"travel", record.travelSafe.value_or(false)},
    };
}

// A missing or unreadable date gives the present moment, so the result is always a valid UTC time.
QDateTime VaultSpace::date(const json& value)
{
    if (value.is_string()) {
        const QDateTime moment = QDateTime::fromString(QString::fromStdString(value.get<std::string>()), Qt::ISODateWithMs);
        if (moment.isValid())
            return moment.toUTC();
    }
    return QDateTime::currentDateTimeUtc();
}

VaultEntry VaultSpace::entry(const json& item, const QUuid& id, const VaultRecord& record, const QByteArray& key)
{
    auto made = VaultEntry::fromItem(item, record, key, QDateTime::currentDateTimeUtc());
    // If the item's other values can't be read, an entry with default values is used. The id,
    // record and key are then set from what unlock has already checked, in either case.
    VaultEntry entry = made ? *made : VaultEntry {};
    entry.id = id;
    entry.record = record;
    entry.key = key;
    return entry;
}

// An item key given by the caller wins over the space key, and the sealed key is then not opened,
// though it must still be there. With neither key, or on any failed step, the answer is the same
// damaged error.
VaultResult<VaultEntry> VaultSpace::unlock(const json& item, const std::optional<QByteArray>& spaceKey,
                                           const std::optional<QByteArray>& itemKey)
{
    const auto idText = itemText(item, "id");
    const auto data = itemText(item, "data");
    const auto sealedKey = itemText(item, "key");
    const QUuid id = idText ? QUuid::fromString(*idText) : QUuid();
    // QUuid::fromString gives a null id for a malformed text, so this one test covers a missing
    // and an unreadable id.
    if (!data || !sealedKey || id.isNull())
        return VaultError::damaged();
    QByteArray key;
    if (itemKey) {
        key = *itemKey;
    } else if (spaceKey) {
        auto opened = VaultCrypto::openKey(*sealedKey, *spaceKey, keyLabel(id));
        if (!opened)
            return VaultError::damaged();
        key = opened.value();
    } else {
        return VaultError::damaged();
    }
    const auto plain = VaultCrypto::open(*data, key, recordLabel(id));
    if (!plain)
        return VaultError::damaged();
    const auto record = VaultRecord::fromJson(plain.value());
    if (!record)
        return VaultError::damaged();
    return entry(item, id, *record, key);
}

VaultResult<QList<VaultEntry>> VaultSpace::list(bool includeTrash) const
{
    const auto answer = api_->call(QStringLiteral("items"));
    if (!answer)
        return answer.error();
    QList<VaultEntry> entries;
    const auto items = answer.value().find("items");
    // A single entry that isn't an object makes the whole list empty, and that is returned as a
    // success, not an error.
    if (items == answer.value().end() || !items->is_array()
        || !std::all_of(items->begin(), items->end(), [](const json& item) { return item.is_object(); }))
        return entries;
    for (const json& item : *items) {
        auto opened = unlock(item, key_);
        // An item that doesn't open is passed over, so one damaged item doesn't hide the others.
        // Items of other spaces are left out as well, and trashed ones unless they were asked for.
        if (!opened || opened.value().space != space_ || (!includeTrash && opened.value().trashed))
            continue;
        entries.append(std::move(opened.value()));
    }
    // Newest first; items with equal times keep the order in which the service sent them.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const VaultEntry& a, const VaultEntry& b) { return a.updated > b.updated; });
    return entries;
}

VaultResult<VaultEntry> VaultSpace::save(const VaultRecord& record, const std::optional<VaultEntry>& replacing) const
{
    // Replacing keeps the id and the item key. For a file this matters: its locked content isn't
    // sent again here, so the key in the record's entry has to stay the one it was locked with.
    const QUuid id = replacing ? replacing->id : QUuid::createUuid();
    const QByteArray itemKey = replacing ? replacing->key : VaultCrypto::makeKey();
    auto body = lockedBody(record, id, itemKey);
    if (!body)
        return body.error();
    json item = std::move(body.value());
    item["type"] = replacing && replacing->isFile() ? "file" : "record";
    // The version is the one the caller last saw, not one counted up here; a new item sends 0.
    item["version"] = replacing ? replacing->version : 0;
    const auto answer = api_->call(QStringLiteral("put"), item);
    if (!answer)
        return answer.error();
    // The entry is read back from the answer rather than built from the input. An answer without
    // an item becomes an empty object, which unlock reports as damaged.
    return unlock(answerPart(answer.value(), "item"), key_);
}

// The order is fixed: "put" gives the upload details, the upload needs them, and "commit" comes
// only after the upload has succeeded. An error at any step returns at once, without the later
// calls.
VaultResult<VaultEntry> VaultSpace::putAndCommit(const QString& locked, json item, const QUuid& id,
                                                 const std::optional<QString>& sha256,
                                                 const VaultCrypto::Progress& progress) const
{
    const auto put = api_->call(QStringLiteral("put"), item);
    if (!put)
        return put.error();
    // Locking has used the share up to 0.3 in saveFile, so the bar goes on from there: 0.35 after
    // "put", 0.95 after the upload, 1.0 after "commit".
    reportStep(progress, 0.35);
    const auto sent = api_->upload(locked, answerPart(put.value(), "upload"));
    if (!sent)
        return sent.error();
    reportStep(progress, 0.95);
    json commit {{"id", VaultFiles::lowerUuid(id).toStdString()}};
    if (sha256)
        commit["sha256"] = sha256->toStdString();
    const auto committed = api_->call(QStringLiteral("commit"), commit);
    if (!committed)
        return committed.error();
    reportStep(progress, 1.0);
    return unlock(answerPart(committed.value(), "item"), key_);
}

VaultResult<VaultEntry> VaultSpace::saveFile(const QString& file, const std::optional<QString>& title,
                                             const QString& notes, const VaultCrypto::Progress& progress) const
{
    const QUuid id = QUuid::createUuid();
    const QByteArray itemKey = VaultCrypto::makeKey();
    qint64 size = 0;
    {
        // Opening never blocks, so a pipe or a device is refused here at once.
        const RegularFile source(file);
        if (!source.isOpen())
            return VaultError::system(QStringLiteral("%1: %2").arg(QFileInfo(file).fileName(), source.error()));
        // Read before locking because the record holds the plain size. The block ends the life of
        // source before lockFile opens the path again.
        size = source.size();
    }
    const QString name = QFileInfo(file).fileName();
    const VaultRecord record = VaultRecord::make(VaultRecord::Kind::file, title.value_or(name), QList<VaultRecord::Field> {},
                                                 notes, VaultRecord::FileInfo {name, size});
    const auto scratch = VaultFiles::scratchPath(QStringLiteral("varnok-cofra-") + VaultFiles::upperUuid(id)
                                                 + QStringLiteral(".locked"));
    if (!scratch)
        return VaultError::system(QStringLiteral("There is no private folder for the locked copy."));
    // Declared before locking starts, so every return below removes the scratch file, on success
    // too.
    const ScratchFile removeAfterwards(*scratch);
    // Locking fills the first 0.3 of the progress: half way through it reports 0.15.
    const auto locked = VaultCrypto::lockFile(file, *scratch, id, itemKey, [&](double share) { reportStep(progress, 0.3 * share); });
    if (!locked)
        return locked.error();
    // The file may have changed between reading its size and opening it to lock.
    const auto lockedFile = FileSystem::identity(*scratch);
    if (!lockedFile || lockedFile->size != VaultCrypto::lockedSize(size))
        return VaultError::system(QStringLiteral("%1: the file changed while it was being locked.").arg(name));
    auto body = lockedBody(record, id, itemKey);
    if (!body)
        return body.error();
    json item = std::move(body.value());
    item["type"] = "file";
    // This is the size of the locked copy, which is what gets uploaded; the plain size stays
    // inside the sealed record.
    item["size"] = VaultCrypto::lockedSize(size);
    return putAndCommit(*scratch, std::move(item), id, std::nullopt, progress);
}

// Sends a file that is already locked and leaves it in place. The caller has to pass the id and
// item key it was locked with, as only its presence and size are looked at here. The checksum goes
// into both "put" and "commit".
VaultResult<VaultEntry> VaultSpace::sendLocked(const QString& locked, const QUuid& id, const QByteArray& itemKey,
                                               const VaultRecord& record, const QString& lockedSha256) const
{
    const auto lockedFile = FileSystem::identity(locked);
    if (!lockedFile)
        return VaultError::system(QStringLiteral("%1: the locked file isn't there.").arg(QFileInfo(locked).fileName()));
    auto body = lockedBody(record, id, itemKey);
    if (!body)
        return body.error();
    json item = std::move(body.value());
    item["type"] = "file";
    item["size"] = lockedFile->size;
    item["sha256"] = lockedSha256.toStdString();
    return putAndCommit(locked, std::move(item), id, lockedSha256, {});
}

VaultResult<QString> VaultSpace::fetchLocked(const VaultEntry& entry) const
{
    const auto answer = api_->call(QStringLiteral("download"), json {{"id", VaultFiles::lowerUuid(entry.id).toStdString()}});
    if (!answer)
        return answer.error();
    // The expected size is worked out from the plain size in the record; a record without file
    // details passes -1.
    const qint64 largest = entry.record.file ? VaultCrypto::lockedSize(entry.record.file->size) : -1;
    return api_->download(itemText(answer.value(), "url").value_or(QString()), largest);
}

VaultResult<QString> VaultSpace::restore(const VaultEntry& entry, const QString& folder,
                                         const VaultCrypto::Progress& progress) const
{
    return VaultFiles::restore(entry, *api_, folder, progress);
}

// Only success or failure is passed on; the content of the answer isn't read, and the caller's
// entry keeps its old state.
VaultDone VaultSpace::simple(const char* action, const VaultEntry& entry) const
{
    const auto answer = api_->call(QString::fromLatin1(action), json {{"id", VaultFiles::lowerUuid(entry.id).toStdString()}});
    if (!answer)
        return answer.error();
    return vaultDone();
}

VaultDone VaultSpace::purge(const VaultEntry& entry) const { return simple("purge", entry); }
VaultDone VaultSpace::trash(const VaultEntry& entry) const { return simple("trash", entry); }
// The service's word for this is "restore", which has nothing to do with the method restore above:
// that one hands the entry to VaultFiles with a target folder.
VaultDone VaultSpace::untrash(const VaultEntry& entry) const { return simple("restore", entry); }

VaultResult<VaultUsage> VaultSpace::usage() const
{
    const auto answer = api_->call(QStringLiteral("me"));
    if (!answer)
        return answer.error();
    return VaultUsage::fromJson(answerPart(answer.value(), "usage"));
}
