#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

// A person of the secure-records service and the two public keys that
// identify them. Two persons are the same when their id and key-agreement
// key are; the e-mail address and the signing key take no part.
struct VaultPerson {
    QString id;
    QString email;
    QByteArray agree; // X25519 public key, 32 raw bytes
    QByteArray sign;  // Ed25519 public key, 32 raw bytes

    // The person of a service object {"id", "email", "publicKeys": {"agree",
    // "sign"}}; none when anything is missing or of another form.
    static std::optional<VaultPerson> fromJson(const nlohmann::json* object);

    QStringList safetyWords() const;

    bool operator==(const VaultPerson& other) const { return id == other.id && agree == other.agree; }
};
