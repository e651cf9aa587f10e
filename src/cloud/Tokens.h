#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// The OAuth tokens of one linked account.
struct Tokens {
    QString access;                // sent as the bearer token
    std::optional<QString> refresh; // left out of the JSON when there is none
    QDateTime expires;             // when `access` stops working

    bool operator==(const Tokens&) const = default;

    // Compact JSON: {"access":…,"refresh":…,"expires":<seconds since 2001-01-01 UTC>}.
    QByteArray toJson() const;
    // None for anything that is not that JSON.
    static std::optional<Tokens> fromJson(const QByteArray& bytes);
};

// Where the tokens of linked accounts are kept: one keyring item per account
// id under the service "<bundle id>.cloud".
namespace Keychain {

void save(const Tokens& tokens, const QString& accountID);
// None when there is no item, or it is not the tokens' JSON (signed out).
std::optional<Tokens> load(const QString& accountID);
void remove(const QString& accountID);

} // namespace Keychain
