#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

// The pairing request the program hands the secure-records app:
// "varnok-cofra://connect?app=<app>&reply=<scheme>&key=<44 characters>&nonce=<24 characters>",
// with the public X25519 key the answer is sealed to.
struct VaultConnectRequest {
    QString app;
    QString replyScheme;
    QByteArray publicKey; // raw, 32 bytes
    QString nonce;

    QUrl link() const;
    // The request a connect link carries, for the receiving side; none when
    // any part is missing or malformed.
    static std::optional<VaultConnectRequest> fromLink(const QUrl& link);
    // The first value of the link's query item `name`, percent-escapes
    // decoded and "+" kept a plus sign (Base64 holds it); none when missing.
    static std::optional<QString> queryValue(const QUrl& link, const QString& name);
};
