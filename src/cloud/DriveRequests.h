#pragma once

#include "cloud/TokenClient.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <nlohmann/json.hpp>
#include <optional>

// What the three drive clients share when they build a request and read an
// answer: addresses made from text, JSON bodies, percent-encoding, and values
// read by their JSON type (a value of another type counts as absent).
namespace DriveRequests {

// The address a request text names; a CloudError in the provider's name when
// the text is no address (an id or a link with characters a URL cannot hold).
QUrl address(const QString& text, const QString& providerName);
// The address of a provider setting without a trailing "/", for appending paths.
QString base(const QUrl& setting);

TokenClient::Request get(const QUrl& url);
// A request with "Content-Type: application/json" and the object as its body.
TokenClient::Request withJson(const QUrl& url, const QByteArray& method, const nlohmann::json& body);

// UTF-8 percent-encoding with upper-case hexadecimal digits; ASCII letters,
// digits, "-._~" and the characters in `plain` stay as they are.
QString percent(const QString& text, const QByteArray& plain);

std::optional<QString> text(const nlohmann::json& object, const char* key);
std::optional<double> number(const nlohmann::json& object, const char* key);
std::optional<bool> boolean(const nlohmann::json& object, const char* key);
// The object under `key`, or an empty object when it is none.
const nlohmann::json& object(const nlohmann::json& object, const char* key);
// A text under `key` that forms a valid address.
std::optional<QUrl> link(const nlohmann::json& object, const char* key);
// Whole bytes from a JSON number, a fraction cut off; none beyond 64 bits.
std::optional<qint64> wholeNumber(const nlohmann::json& object, const char* key);

} // namespace DriveRequests
