/*
 * Makes a random Ed25519 key and signs copies of programs with it. A signed program is three
 * files: the copy, a JSON manifest holding its identifier, team and SHA-256 digest, and a Base64
 * signature over the manifest's bytes. The signature covers the program only through that digest,
 * so a copy changed after signing no longer matches its manifest.
 */
#include "common/MakerKey.h"

#include "common/TestSupport.h"
#include "platform/Crypto.h"
#include "suite/SignedManifest.h"
#include "suite/VKTrust.h"

#include <QCryptographicHash>
#include <QFile>
#include <nlohmann/json.hpp>

namespace TestSupport {

MakerKey::MakerKey()
    : privateKey_(Crypto::randomBytes(32))
{
}

QString MakerKey::publicKey() const { return QString::fromLatin1(Crypto::ed25519PublicKey(privateKey_).toBase64()); }

QString MakerKey::sign(const QString& program, const QString& folder, const QString& name, const QString& identifier) const
{
    // QFile::copy does not overwrite, so signing twice under one name in the same folder gives an
    // empty path the second time.
    const QString copy = folder + QLatin1Char('/') + name;
    if (!QFile::copy(program, copy))
        return {};
    // Nobody else may write a signed program.
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    const QByteArray digest = QCryptographicHash::hash(readFile(copy), QCryptographicHash::Sha256).toHex();
    const QByteArray manifest = QByteArray::fromStdString(nlohmann::json {{"identifier", identifier.toStdString()},
        {"team", VKTrust::teamID.toStdString()}, {"sha256", digest.toStdString()}}.dump());
    if (!writeFile(SignedManifest::manifestPath(copy), manifest)
        || !writeFile(SignedManifest::signaturePath(copy), Crypto::ed25519Sign(privateKey_, manifest).toBase64()))
        return {};
    return copy;
}

} // namespace TestSupport
