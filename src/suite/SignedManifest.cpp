/*
 * Works out what an executable claims to be from the manifest beside it, and whether the maker's
 * key backs that claim. read() parses the manifest, takes its identifier and team, and sets
 * developerID only when signatureHolds() accepts the manifest's bytes and the executable's digest
 * matches. A manifest that parses but fails those checks still yields a Signature with developerID
 * false, so callers must test that flag.
 */
#include "suite/SignedManifest.h"

#include "core/StoredJson.h"
#include "platform/GuardedFile.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcManifest, "com.varnok.tresk.trust")

std::optional<QString> textAt(const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

// Yields an empty array on any bad character, which the length checks in signatureHolds() (32
// bytes for the key, 64 for the signature) then turn down. Trimming lets a signature file end in a
// newline.
QByteArray strictBase64(const QByteArray& text)
{
    const auto decoded = QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

bool signatureHolds(const QString& path, const QByteArray& manifest, const QString& makerKey, const VKTrust::Verify& verify)
{
    const QByteArray key = strictBase64(makerKey.toLatin1());
    if (key.size() != 32 || !verify)
        return false;
    QString why;
    const std::optional<GuardedFile> file = GuardedFile::open(SignedManifest::signaturePath(path), &why);
    if (!file) {
        qCInfo(lcManifest) << "signature of" << path << "refused:" << why;
        return false;
    }
    const std::optional<QByteArray> text = file->readAll(1024);
    const QByteArray signature = text ? strictBase64(*text) : QByteArray();
    return signature.size() == 64 && verify(key, manifest, signature);
}

} // namespace

namespace SignedManifest {

QString manifestPath(const QString& executable) { return executable + QStringLiteral(".manifest"); }
QString signaturePath(const QString& executable) { return executable + QStringLiteral(".manifest.sig"); }

std::optional<VKTrust::Signature> read(const QString& path, const GuardedFile* executable, const QString& makerKey,
    const VKTrust::Verify& verify)
{
    QString why;
    const std::optional<GuardedFile> file = GuardedFile::open(manifestPath(path), &why);
    if (!file) {
        qCInfo(lcManifest) << "manifest of" << path << "refused:" << why;
        return std::nullopt;
    }
    const std::optional<QByteArray> bytes = file->readAll(maxBytes);
    const std::optional<nlohmann::json> manifest = bytes ? StoredJson::parse(*bytes) : std::nullopt;
    if (!manifest || !manifest->is_object())
        return std::nullopt;
    const std::optional<QString> identifier = textAt(*manifest, "identifier");
    if (!identifier || identifier->isEmpty())
        return std::nullopt;
    VKTrust::Signature signature {*identifier, textAt(*manifest, "team"), false};
    const std::optional<QString> digest = textAt(*manifest, "sha256");
    // The executable is hashed last, only after the signature over the manifest holds. That
    // signature covers the bytes as read, not the parsed JSON, since writing JSON out again could
    // change spacing or key order.
    signature.developerID = executable && digest && digest->size() == 64 && signatureHolds(path, *bytes, makerKey, verify)
        && executable->sha256() == digest->toLower();
    return signature;
}

} // namespace SignedManifest
