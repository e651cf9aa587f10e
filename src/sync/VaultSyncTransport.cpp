/*
 * Carries the sync engine's two requests over the records client and turns its failed answers into
 * exceptions. A listing is reduced to the parts the engine can use, while the answer to a put is
 * handed back whole.
 */
#include "sync/VaultSyncTransport.h"

#include "securerecords/VaultAPI.h"
#include "sync/SyncError.h"

VaultSyncTransport::VaultSyncTransport(const VaultAPI& api)
    : api_(api)
{
}

SyncTransport::Listing VaultSyncTransport::items(const std::optional<QString>& cursor)
{
    nlohmann::json params = nlohmann::json::object();
    if (cursor)
        params["since"] = cursor->toStdString();
    const VaultResult<nlohmann::json> answer = api_.call(QStringLiteral("items"), params);
    if (!answer)
        throw answer.error();
    Listing listing;
    const nlohmann::json& body = answer.value();
    const auto now = body.find("now");
    if (now != body.end() && now->is_string())
        listing.now = QString::fromStdString(now->get<std::string>());
    const auto items = body.find("items");
    if (items == body.end() || !items->is_array()) {
        if (listing.now)
            throw SyncError::damaged();
        // With neither a time nor items the listing is simply empty, and the caller gets no new
        // cursor.
        return listing;
    }
    // Rows that are not objects are skipped, which keeps the promise made by Listing.
    for (const nlohmann::json& item : *items)
        if (item.is_object())
            listing.items.push_back(item);
    return listing;
}

nlohmann::json VaultSyncTransport::put(const nlohmann::json& item)
{
    const VaultResult<nlohmann::json> answer = api_.call(QStringLiteral("put"), item);
    if (!answer) {
        // The status counts only for an error of the server kind; other failures go on unchanged.
        if (answer.error().kind == VaultError::Case::server && answer.error().status == 409)
            throw SyncError::conflict();
        throw answer.error();
    }
    return answer.value();
}
