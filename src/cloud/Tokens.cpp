/*
 * Turns an account's tokens into JSON and back, and keeps that JSON in the keyring under the
 * account's id. Reading is strict: a missing or mistyped field, or an expiry out of range, yields
 * no tokens at all. load() therefore gives the same empty result for a missing item and an
 * unreadable one.
 */
#include "cloud/Tokens.h"

#include "core/AppConfig.h"
#include "core/KeychainItems.h"
#include "core/StoredJson.h"

#include <cmath>

namespace {

// The epoch the stored dates count from.
const QDateTime& referenceDate()
{
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

const KeychainItems& kept()
{
    static const KeychainItems items {AppConfig::bundleID() + QStringLiteral(".cloud"), QStringLiteral("cloud.")};
    return items;
}

} // namespace

QByteArray Tokens::toJson() const
{
    nlohmann::json object = nlohmann::json::object();
    object["access"] = access.toStdString();
    if (refresh)
        object["refresh"] = refresh->toStdString();
    // Seconds with a fraction: an expiry 90,500 ms after the reference date is stored as 90.5.
    object["expires"] = double(referenceDate().msecsTo(expires)) / 1000.0;
    return QByteArray::fromStdString(object.dump());
}

std::optional<Tokens> Tokens::fromJson(const QByteArray& bytes)
{
    const auto parsed = StoredJson::parse(bytes);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    const nlohmann::json& object = *parsed;
    const auto access = object.find("access");
    const auto expires = object.find("expires");
    if (access == object.end() || !access->is_string() || expires == object.end() || !expires->is_number())
        return std::nullopt;
    const double seconds = expires->get<double>();
    // The bound, over 3,000 years either way, keeps the milliseconds computed below well inside 64
    // bits.
    if (!std::isfinite(seconds) || std::abs(seconds) > 1e11)
        return std::nullopt;
    Tokens tokens;
    tokens.access = QString::fromStdString(access->get<std::string>());
    // Rounded, not truncated, so that a tiny floating-point error cannot lose a millisecond.
    tokens.expires = referenceDate().addMSecs(qint64(std::llround(seconds * 1000.0)));
    const auto refresh = object.find("refresh");
    // An absent refresh token is allowed, but one that is present and not a string, null included,
    // rejects the whole object.
    if (refresh != object.end()) {
        if (!refresh->is_string())
            return std::nullopt;
        tokens.refresh = QString::fromStdString(refresh->get<std::string>());
    }
    return tokens;
}

namespace Keychain {

void save(const Tokens& tokens, const QString& accountID) { kept().set(accountID, tokens.toJson()); }

std::optional<Tokens> load(const QString& accountID)
{
    const auto bytes = kept().data(accountID);
    return bytes ? Tokens::fromJson(*bytes) : std::nullopt;
}

void remove(const QString& accountID) { kept().remove(accountID); }

} // namespace Keychain
