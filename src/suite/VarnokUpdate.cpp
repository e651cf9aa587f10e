/*
 * Decides whether an update feed offers something newer, whether it carries a good signature, and
 * what the person is told. feedURL() names the address, decode() turns the answer into a Feed or
 * refuses it, and isNewer() compares its version with the running one. isSigned() and matches()
 * are separate steps that decode() does not take, so a decoded Feed alone says nothing about its
 * origin. The functions keep no state between calls.
 */
#include "suite/VarnokUpdate.h"

#include "core/Defaults.h"
#include "core/L.h"
#include "core/SystemErrors.h"
#include "platform/Crypto.h"

#include <nlohmann/json.hpp>

namespace VarnokUpdate {

namespace {

using json = nlohmann::json;

// Missing and null are "none"; another type than text fails the feed.
bool optionalText(const json& object, const char* key, std::optional<QString>& into)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return true;
    if (!found->is_string())
        return false;
    into = QString::fromStdString(found->get<std::string>());
    return true;
}

std::optional<QString> buildOf(const json& object)
{
    const auto found = object.find("build");
    if (found == object.end())
        return std::nullopt;
    // dump() writes the digits of the integer itself, so 41 becomes "41" without a detour through
    // a double; 41.5 is no integer and ends as no build.
    if (found->is_number_integer())
        return QString::fromStdString(found->dump());
    if (found->is_string())
        return QString::fromStdString(found->get<std::string>());
    return std::nullopt;
}

// With equal versions only the build tells the two apart, so it is added: "2.0" with build 41 over
// a running "2.0" gives "2.0 (41)", over "1.9" just "2.0".
QString versionLabel(const Feed& feed, const QString& currentVersion)
{
    if (feed.version != currentVersion)
        return feed.version;
    return feed.version + QStringLiteral(" (") + feed.build.value_or(QStringLiteral("?")) + QLatin1Char(')');
}

} // namespace

std::optional<Feed> decode(const QByteArray& body)
{
    // With exceptions turned off a broken body gives a discarded value, which the next check
    // refuses together with arrays and bare values.
    const json object = json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (!object.is_object())
        return std::nullopt;
    const auto version = object.find("version");
    const auto sha256 = object.find("sha256");
    if (version == object.end() || !version->is_string() || sha256 == object.end() || !sha256->is_string())
        return std::nullopt;
    Feed feed;
    feed.version = QString::fromStdString(version->get<std::string>());
    feed.sha256 = QString::fromStdString(sha256->get<std::string>());
    feed.build = buildOf(object);
    // A missing signature becomes empty text: the feed still decodes, and it is isSigned() that
    // refuses it for not being 64 bytes.
    std::optional<QString> signature;
    if (!optionalText(object, "url", feed.url) || !optionalText(object, "notes", feed.notes)
        || !optionalText(object, "signature", signature))
        return std::nullopt;
    feed.signature = signature.value_or(QString());
    return feed;
}

bool isLocal(const QUrl& url)
{
    const QString host = url.host();
    return url.scheme() == QLatin1String("http") && (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost"));
}

QUrl feedURL(const Defaults& defaults, const QString& website)
{
    const json local = defaults.value(overrideKey);
    // An override that is no text, does not parse strictly or is not local is passed over
    // silently, and the website's feed is used.
    if (local.is_string()) {
        const QUrl url(QString::fromStdString(local.get<std::string>()), QUrl::StrictMode);
        if (url.isValid() && isLocal(url))
            return url;
    }
    return QUrl(website + QStringLiteral("/updates/tresk.json"));
}

// Each text has its own position, because equal runs may differ in length: "1.01" and "1.1"
// compare as equal. For "1.10" and "1.9" the "1" and "." match, then two digits stand against one,
// so the result is 1.
int compareNumeric(const QString& a, const QString& b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < a.size() && a[endA].isDigit())
                ++endA;
            while (endB < b.size() && b[endB].isDigit())
                ++endB;
            // By value without converting: drop leading zeros, then the longer run is larger.
            QStringView runA = QStringView(a).mid(i, endA - i);
            QStringView runB = QStringView(b).mid(j, endB - j);
            // One digit is kept, so "000" becomes "0" instead of an empty run.
            while (runA.size() > 1 && runA.front() == QLatin1Char('0'))
                runA = runA.mid(1);
            while (runB.size() > 1 && runB.front() == QLatin1Char('0'))
                runB = runB.mid(1);
            if (runA.size() != runB.size())
                return runA.size() < runB.size() ? -1 : 1;
            if (const int order = runA.compare(runB); order != 0)
                return order < 0 ? -1 : 1;
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    // What was compared is equal, so the text with something left is the later one: "1.2.0" is
    // after "1.2".
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

bool isNewer(const QString& version, const std::optional<QString>& build, const QString& currentVersion,
    const QString& currentBuild)
{
    // Builds count only between equal versions, so a higher build of an older version is no
    // update.
    if (const int order = compareNumeric(version, currentVersion); order != 0)
        return order > 0;
    return compareNumeric(build.value_or(QStringLiteral("0")), currentBuild) > 0;
}

bool matches(const QString& digestHex, const QString& expected) { return digestHex.toLower() == expected.toLower(); }

// A missing build leaves an empty line, so the digest stays the fourth field. Order, separator and
// lower case must match what was signed, or good signatures stop verifying.
QByteArray signedText(const Feed& feed, const QString& identifier)
{
    return QStringList {identifier, feed.version, feed.build.value_or(QString()), feed.sha256.toLower()}
        .join(QLatin1Char('\n'))
        .toUtf8();
}

bool isSigned(const Feed& feed, const QString& identifier, const QString& makerKey)
{
    const auto key = QByteArray::fromBase64Encoding(makerKey.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto signature = QByteArray::fromBase64Encoding(feed.signature.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // An Ed25519 public key has 32 bytes and a signature 64, so the verifier is only called with
    // input of the right size.
    if (!key || key.decoded.size() != 32 || !signature || signature.decoded.size() != 64)
        return false;
    return Crypto::ed25519Verify(key.decoded, signedText(feed, identifier), signature.decoded);
}

QString offerTitle(const Feed& feed, const QString& appName, const QString& currentVersion)
{
    // The name is isolated so that an Arabic title is laid out right to left
    // even though it begins with Latin letters.
    const QString name = L::name(appName);
    const QString label = versionLabel(feed, currentVersion);
    return L::t(name + QLatin1Char(' ') + label + QStringLiteral(" is ready"), name + QLatin1Char(' ') + label + QStringLiteral(" جاهز"));
}

QString offerText(const Feed& feed, const QString& currentVersion, const QString& currentBuild)
{
    if (feed.notes)
        return *feed.notes;
    // With equal versions the running build is named, so that "2.0 (41)" in the title can be told
    // from "2.0 (40)" here.
    const QString youHave = feed.version == currentVersion ? currentVersion + QStringLiteral(" (") + currentBuild + QLatin1Char(')') : currentVersion;
    return L::t(QStringLiteral("A newer version is available. You have ") + youHave + QLatin1Char('.'),
        QStringLiteral("تتوفّر نسخة أحدث. لديك ") + youHave + QLatin1Char('.'));
}

QString upToDateText(const QString& appName, const QString& currentVersion)
{
    const QString name = L::name(appName);
    return L::t(name + QLatin1Char(' ') + currentVersion + QStringLiteral(" is the latest version."),
        name + QLatin1Char(' ') + currentVersion + QStringLiteral(" هي أحدث نسخة."));
}

QString failureText(Failure failure, const QString& reason)
{
    switch (failure) {
    case Failure::download:
        return L::t(QStringLiteral("Couldn't download it. Your current version still works."), QStringLiteral("تعذّر تنزيله. نسختك الحالية ما زالت تعمل."));
    case Failure::mismatch:
        return L::t(QStringLiteral("The download didn't match. Nothing was changed."), QStringLiteral("التنزيل غير مطابق. لم يتغيّر شيء."));
    case Failure::replace:
        return L::t(QStringLiteral("Couldn't replace the app: ") + L::name(reason),
            QStringLiteral("تعذّر استبدال التطبيق: ") + L::name(SystemErrors::shown(reason)));
    // Leaves the switch for the return below, which also covers a value outside the enum.
    case Failure::notSigned:
        break;
    }
    return L::t(QStringLiteral("The update isn't signed by Varnok, so it wasn't installed."), QStringLiteral("التحديث غير موقَّع من Varnok، لذلك لم يُثبَّت."));
}

} // namespace VarnokUpdate
