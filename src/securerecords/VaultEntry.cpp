/*
 * Turns a service item into a VaultEntry, given its opened record and key. The small readers
 * return none for a key that is missing or of the wrong form, and fromItem() puts a default in its
 * place, so a malformed detail does not hide the item; only a missing or unusable id does.
 */
#include "securerecords/VaultEntry.h"

#include "securerecords/VaultJson.h"

using json = nlohmann::json;

namespace {

std::optional<QString> entryText(const json& item, const char* key)
{
    const auto found = item.find(key);
    if (found == item.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

std::optional<QDateTime> entryTime(const json& item, const char* key)
{
    const auto text = entryText(item, key);
    if (!text)
        return std::nullopt;
    // A text such as "2024-05-01T10:00:00.250Z" is read as UTC; one without a zone or offset is
    // taken as local time.
    const QDateTime moment = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!moment.isValid())
        return std::nullopt;
    return moment;
}

std::optional<qint64> entryNumber(const json& item, const char* key, bool whole)
{
    const auto found = item.find(key);
    if (found == item.end())
        return std::nullopt;
    return whole ? VaultJson::wholeNumber(*found) : VaultJson::clampedInteger(*found);
}

} // namespace

std::optional<VaultEntry> VaultEntry::fromItem(const json& item, const VaultRecord& record, const QByteArray& key,
                                               const QDateTime& openedAt)
{
    if (!item.is_object())
        return std::nullopt;
    const auto idText = entryText(item, "id");
    // A malformed text gives the null UUID, so the check below refuses it together with a missing
    // id and a null one.
    const QUuid id = idText ? QUuid::fromString(*idText) : QUuid();
    if (id.isNull())
        return std::nullopt;
    VaultEntry entry;
    entry.id = id;
    entry.space = entryText(item, "space").value_or(entry.space);
    entry.record = record;
    entry.size = entryNumber(item, "size", false).value_or(0);
    entry.from = entryText(item, "from").value_or(entry.from);
    entry.created = entryTime(item, "created").value_or(openedAt);
    entry.updated = entryTime(item, "updated").value_or(openedAt);
    // Any text here counts as trashed, so an unreadable time still keeps the item in the bin,
    // dated openedAt. A null or a number leaves it untrashed.
    if (entryText(item, "trashed"))
        entry.trashed = entryTime(item, "trashed").value_or(openedAt);
    entry.version = entryNumber(item, "version", true).value_or(1);
    entry.key = key;
    return entry;
}
