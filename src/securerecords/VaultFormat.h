#pragma once

#include <QByteArray>
#include <QLatin1StringView>

// The fixed values of the secure-records format. They are shared with the
// secure-records app and stored inside every sealed text, locked file and
// grant: changing any of them makes everything written before unreadable.
// docs/SecureRecordsFormat.md lists them for the other side.
namespace VaultFormat {

// The version tag that starts every label (followed by one blank) and the
// text form of a secret key (followed by a hyphen).
inline constexpr QLatin1StringView version{"VC1"};

// First bytes of every locked file.
inline constexpr QLatin1StringView fileMagic{"VCF1"};

// Role words: each binds a sealed text to what it is, so one can never be
// opened as another.
inline constexpr QLatin1StringView fileRole{"file:"};   // a piece of a locked file
inline constexpr QLatin1StringView recordRole{"data:"}; // a record's JSON
inline constexpr QLatin1StringView keyRole{"ikey:"};    // an item key sealed with the space key
inline constexpr QLatin1StringView grantRole{"grant:"}; // the pairing grant (HPKE info)
inline constexpr QLatin1StringView shareRole{"share|"}; // a share statement

// HKDF info texts of the password derivation, with the version tag.
inline constexpr QLatin1StringView secretKeyLabel{"VC1 secret-key"};
inline constexpr QLatin1StringView unlockLabel{"VC1 unlock"};
inline constexpr QLatin1StringView proofLabel{"VC1 proof"};

// Hashed in front of two public keys to pick their safety words.
inline constexpr QLatin1StringView safetyLabel{"VC1 safety"};

// The 32 symbols of a secret key's text form, in value order: digits and
// upper-case letters without I, L, O and U, which read like 1, 0 and V.
inline constexpr QLatin1StringView secretKeyLetters{"0123456789ABCDEFGHJKMNPQRSTVWXYZ"};

// The one HPKE suite: DHKEM(X25519, HKDF-SHA256), HKDF-SHA256, ChaCha20-Poly1305.
inline constexpr quint16 hpkeKem = 0x0020;
inline constexpr quint16 hpkeKdf = 0x0001;
inline constexpr quint16 hpkeAead = 0x0003;

} // namespace VaultFormat
