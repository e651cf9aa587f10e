/*
 * Writes a pairing request as a connect link and reads one back. link() percent-encodes each field
 * into the query, and fromLink() takes the fields out of the still encoded query and accepts them
 * only together, so a caller gets a complete request or none.
 */
#include "securerecords/VaultConnectRequest.h"

#include "securerecords/StrictBase64.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrlQuery>

namespace {

// The app ids of the maker's programs that may ask for a connection.
const QStringList& siblingTags()
{
    static const QStringList tags {QStringLiteral("glimra"), QStringLiteral("tresk"), QStringLiteral("korvel"),
                                   QStringLiteral("sarnet"), QStringLiteral("git"), QStringLiteral("mestra"),
                                   QStringLiteral("pember")};
    return tags;
}

// Splits first and decodes afterwards, so an escaped "&" or "=" inside a value does not cut it:
// "nonce=a%26b" gives "a&b". When a name is repeated the first wins, and a name without "=" gives
// an empty string rather than none.
std::optional<QString> firstValue(const QString& query, const QString& name)
{
    for (const QString& pair : query.split(QLatin1Char('&'))) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        const QString key = QUrl::fromPercentEncoding((equals < 0 ? pair : pair.left(equals)).toUtf8());
        if (key == name)
            return equals < 0 ? QString() : QUrl::fromPercentEncoding(pair.mid(equals + 1).toUtf8());
    }
    return std::nullopt;
}

// Base64 holds "+", "/" and "="; "+" is escaped so no reader takes it for a blank.
QString escaped(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value, "/="));
}

} // namespace

QUrl VaultConnectRequest::link() const
{
    QUrl url;
    url.setScheme(QStringLiteral("varnok-cofra"));
    url.setHost(QStringLiteral("connect"));
    url.setQuery(QStringLiteral("app=%1&reply=%2&key=%3&nonce=%4")
                     .arg(escaped(app), escaped(replyScheme), escaped(StrictBase64::encode(publicKey)), escaped(nonce)),
                 QUrl::StrictMode);
    return url;
}

std::optional<QString> VaultConnectRequest::queryValue(const QUrl& link, const QString& name)
{
    return firstValue(link.query(QUrl::FullyEncoded), name);
}

std::optional<VaultConnectRequest> VaultConnectRequest::fromLink(const QUrl& link)
{
    if (link.scheme() != QLatin1String("varnok-cofra") || link.host() != QLatin1String("connect"))
        return std::nullopt;
    const QString query = link.query(QUrl::FullyEncoded);
    const auto app = firstValue(query, QStringLiteral("app"));
    const auto reply = firstValue(query, QStringLiteral("reply"));
    const auto key = firstValue(query, QStringLiteral("key"));
    const auto nonce = firstValue(query, QStringLiteral("nonce"));
    static const QRegularExpression replyForm(QStringLiteral("^varnok-[a-z]+$"));
    // The app id must match a listed tag exactly, including case.
    if (!app || !siblingTags().contains(*app) || !reply || !replyForm.match(*reply).hasMatch() || !key || !nonce
        || nonce->isEmpty())
        return std::nullopt;
    // The length is checked after decoding because 31, 32 and 33 bytes all take 44 Base64
    // characters.
    const auto publicKey = StrictBase64::decode(*key);
    if (!publicKey || publicKey->size() != 32)
        return std::nullopt;
    return VaultConnectRequest {*app, *reply, *publicKey, *nonce};
}
