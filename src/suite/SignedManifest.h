#pragma once

#include "suite/VKTrust.h"

#include <QByteArray>
#include <QString>
#include <optional>

class GuardedFile;

// The manifest beside a sibling's executable that says what it is:
// `<name>.manifest`, JSON with "identifier", "team" and the "sha256" of the
// executable, and `<name>.manifest.sig`, the Base64 Ed25519 signature of the
// manifest's exact bytes by the maker's key.
namespace SignedManifest {

// Manifests are a few hundred bytes; anything near this is not one.
constexpr qint64 maxBytes = 64 * 1024;

QString manifestPath(const QString& executable);
QString signaturePath(const QString& executable);

// The signature facts of the executable at `path`, opened as `executable`
// (none when it could not be opened safely). None when the manifest is
// missing, a link, writable by others, not JSON, too deep or has no text
// "identifier". developerID holds only when the signature file is sound, the
// maker's key (Base64 of 32 bytes; empty: none) verifies the manifest, and
// the executable is sound and its SHA-256 is the manifest's.
std::optional<VKTrust::Signature> read(const QString& path, const GuardedFile* executable, const QString& makerKey,
    const VKTrust::Verify& verify);

} // namespace SignedManifest
