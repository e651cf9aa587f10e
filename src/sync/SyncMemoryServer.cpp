/*
 * Keeps records in memory and answers listings and puts from them. A put is checked for its form,
 * then for a forced conflict, then for its version; only after that does it replace the row, with
 * the version raised by one and a new update time. A listing gives the rows updated after the
 * cursor, with the clock's present time in the text form cursors are read in. Both hold the same
 * lock while they call the clock, so the clock must not call back into them.
 */
#include "sync/SyncMemoryServer.h"

#include "securerecords/VaultError.h"
#include "sync/SyncCoding.h"
#include "sync/SyncError.h"
#include "sync/SyncPack.h"

#include <QUuid>
#include <algorithm>
#include <cmath>

namespace {

std::optional<QString> textAt(const nlohmann::json& item, const char* key)
{
    const auto it = item.find(key);
    if (it == item.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// True for signed and unsigned integers, but not for a floating-point 3.0.
bool isWhole(const nlohmann::json& value) { return value.is_number_integer(); }

} // namespace

SyncMemoryServer::SyncMemoryServer(std::function<SyncStamp()> clock)
    : now(clock ? std::move(clock) : std::function<SyncStamp()>(SyncCoding::now))
{
}

SyncTransport::Listing SyncMemoryServer::items(const std::optional<QString>& cursor)
{
    std::lock_guard lock(mutex_);
    ++pulls;
    // A cursor that doesn't read as a time counts as none, so the listing is then a full one.
    const std::optional<SyncStamp> since = cursor ? SyncCoding::stampFromIso(*cursor) : std::nullopt;
    Listing listing;
    for (const auto& [id, row] : rows) {
        const std::optional<QString> updated = textAt(row, "updated");
        const std::optional<SyncStamp> at = updated ? SyncCoding::stampFromIso(*updated) : std::nullopt;
        if (at && (!since || *at > *since))
            listing.items.push_back(row);
    }
    listing.now = SyncCoding::iso(now());
    return listing;
}

nlohmann::json SyncMemoryServer::put(const nlohmann::json& item)
{
    std::lock_guard lock(mutex_);
    // Counts refused puts too, as it rises before the checks.
    ++puts;
    const std::optional<QString> id = item.is_object() ? textAt(item, "id") : std::nullopt;
    const std::optional<QString> space = item.is_object() ? textAt(item, "space") : std::nullopt;
    const std::optional<QString> data = item.is_object() ? textAt(item, "data") : std::nullopt;
    const std::optional<QString> key = item.is_object() ? textAt(item, "key") : std::nullopt;
    if (!id || QUuid::fromString(*id).isNull() || !space || !data || data->size() > maxData || !key)
        throw VaultError::server(400, QStringLiteral("Bad request."));
    // Comes after the form check, so a malformed item doesn't use up a forced conflict.
    if (conflictsToForce > 0) {
        --conflictsToForce;
        throw SyncError::conflict();
    }
    const auto versionIt = item.find("version");
    const qint64 version = versionIt != item.end() && isWhole(*versionIt) ? versionIt->get<qint64>() : 0;
    // One spelling for the key, so an id sent in capitals or with braces finds the same row.
    const QString rowID = QUuid::fromString(*id).toString(QUuid::WithoutBraces);
    const auto old = rows.find(rowID);
    // With version 3 stored, a put must carry 3 and is stored as 4; one carrying 2 is a conflict.
    // Without a stored row there is nothing to match, and a put with no version is stored as 1.
    if (old != rows.end()) {
        const auto stored = old->second.find("version");
        if (stored == old->second.end() || !isWhole(*stored) || stored->get<qint64>() != version)
            throw SyncError::conflict();
    }
    // Whole milliseconds, as the time is written: each put's text is later than the last.
    lastUpdated_ = std::max<qint64>(std::llround(now() * 1000.0), lastUpdated_ + 1);
    // Two puts while the clock reads 5000 ms are written as 5000 and 5001.
    const std::string t = SyncCoding::iso(double(lastUpdated_) / 1000.0).toStdString();
    nlohmann::json row {{"id", rowID.toStdString()}, {"space", space->toStdString()}, {"type", "record"}, {"data", data->toStdString()},
        {"key", key->toStdString()}, {"version", version + 1}, {"updated", t}, {"from", space->toStdString()}, {"size", 0}};
    // Must run before the row is replaced below, since `old` points at the entry that is
    // overwritten.
    row["created"] = old != rows.end() && old->second.contains("created") ? old->second["created"] : nlohmann::json(t);
    rows[rowID] = row;
    return nlohmann::json::object(); // the service's {"item": row} is not handed on
}

// Takes no lock, so call it only while no put runs.
std::optional<nlohmann::json> SyncMemoryServer::row(const QString& space, const QString& doc) const
{
    const auto it = rows.find(SyncID::document(space, doc).toString(QUuid::WithoutBraces));
    return it == rows.end() ? std::nullopt : std::optional(it->second);
}
