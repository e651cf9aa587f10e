#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

class Defaults;

// The rules of keeping the program current: the maker's signed feed, the
// version rule, the digest rule and the sentences the person reads. Nothing
// here touches the network or the disk (UpdateInstall does, Updater decides
// when).
namespace VarnokUpdate {

// The decoded feed. "signature" is the Base64 Ed25519 signature by the
// maker's key of signedText(): without it the feed is not the maker's.
struct Feed {
    QString version;
    std::optional<QString> build;
    std::optional<QString> url;
    QString sha256;
    std::optional<QString> notes;
    QString signature;
};

// Feeds are a few hundred bytes; a longer answer is not one.
constexpr qint64 largestFeed = 1 << 20;

// None when the body is not a JSON object, "version" or "sha256" is missing or
// not text, or "url", "notes" or "signature" is of another type than text. A
// "build" that is an integer is taken as its decimal text, one that is text
// as it stands; anything else is no build.
std::optional<Feed> decode(const QByteArray& body);

// The settings: a local feed address that replaces the maker's (and lifts the
// once-a-day rule), and the moment of the last feed that arrived whole.
inline const QString overrideKey = QStringLiteral("VarnokUpdateFeed");
inline const QString lastCheckKey = QStringLiteral("VarnokUpdate.lastCheck");

// The maker's feed under `website`, or the override when it is a local address.
QUrl feedURL(const Defaults& defaults, const QString& website);
// http on 127.0.0.1 or localhost exactly.
bool isLocal(const QUrl& url);
// Runs of digits compare by value ("1.10" is after "1.9"), everything else
// character by character; equal versions compare builds, a missing one as "0".
bool isNewer(const QString& version, const std::optional<QString>& build, const QString& currentVersion,
    const QString& currentBuild);
int compareNumeric(const QString& a, const QString& b);
// The lower-case hex digest equals the expected text in lower case, exactly.
bool matches(const QString& digestHex, const QString& expected);

// What the maker signs: identifier, version, build ("" when none) and the
// digest in lower case, joined by line feeds.
QByteArray signedText(const Feed& feed, const QString& identifier);
// The signature verifies with the maker's key (Base64 of 32 bytes). An empty
// or malformed key verifies nothing.
bool isSigned(const Feed& feed, const QString& identifier, const QString& makerKey);

// Why an install stopped: the download failed or was too big, the download
// was not what the feed named, the program could not be replaced (the
// system's reason follows), or the update is not the maker's.
enum class Failure { download, mismatch, replace, notSigned };

// The sentences, in the run's language.
QString offerTitle(const Feed& feed, const QString& appName, const QString& currentVersion);
QString offerText(const Feed& feed, const QString& currentVersion, const QString& currentBuild);
QString upToDateText(const QString& appName, const QString& currentVersion);
QString failureText(Failure failure, const QString& reason = {});

} // namespace VarnokUpdate
