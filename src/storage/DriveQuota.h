#pragma once

#include "cloud/RemoteAccounts.h"
#include "cloud/TokenClient.h"
#include "storage/StoragePlace.h"

#include <QByteArray>
#include <nlohmann/json.hpp>
#include <functional>
#include <optional>

// How full a linked drive is: one request to the provider through the
// account's authorised sender, and its answer as a bar.
namespace DriveQuota {

// The request that asks `provider` for its quota (the token is added by the sender).
TokenClient::Request request(const CloudProvider& provider);
// The provider's answer as the drive's place; none when the answer lacks the
// used figure or is no JSON object.
std::optional<StoragePlace> parse(const CloudProvider& provider, const QByteArray& answer, const QString& id,
    const std::optional<QString>& account);
// Stands in for the provider's answer to `fetch` while set (tests); it may
// throw CloudError, which passes on unchanged. Read once per fetch.
using Answer = std::function<QByteArray(const RemoteAccount& account)>;
void setAnswerOverride(Answer answer);

// Asks the account's provider; throws CloudError, with the words of the
// authorised sender or "<provider> didn't share how much room it has.".
StoragePlace fetch(const RemoteAccount& account);
// A figure sent as a JSON number or as a text of decimal digits; none for
// anything else, or a value beyond 64 bits.
std::optional<qint64> figure(const nlohmann::json* value);

} // namespace DriveQuota
