#pragma once

#include <QByteArray>
#include <optional>

// Hybrid public-key encryption (RFC 9180) in base mode, for the one suite of
// the record format: DHKEM(X25519, HKDF-SHA256), HKDF-SHA256 and
// ChaCha20-Poly1305. Keys are raw 32-byte X25519 keys. Every failure (a bad
// key, a low-order point, a ciphertext that does not open) is "nothing".
namespace Hpke {

struct KeyPair {
    QByteArray privateKey;
    QByteArray publicKey;
};

// A key pair made from input key material (of 32 bytes or more).
KeyPair deriveKeyPair(const QByteArray& inputKey);

// The sender's and the recipient's side of the key encapsulation.
struct Encapsulation {
    QByteArray sharedSecret;
    QByteArray enc; // the ephemeral public key, sent along
};
std::optional<Encapsulation> encap(const QByteArray& recipientPublicKey, const KeyPair& ephemeral);
std::optional<QByteArray> decap(const QByteArray& enc, const QByteArray& recipientPrivateKey);

// One encryption context: every message takes the next sequence number.
struct Context {
    QByteArray key;
    QByteArray baseNonce;
    QByteArray exporterSecret;
    quint64 sequence = 0;

    std::optional<QByteArray> seal(const QByteArray& associated, const QByteArray& plain);
    std::optional<QByteArray> open(const QByteArray& associated, const QByteArray& sealed);
};
Context keySchedule(const QByteArray& sharedSecret, const QByteArray& info);

// Single-shot sealing to a public key with a fresh ephemeral key (or the one
// given, for known-answer tests), and its opening.
struct Sealed {
    QByteArray enc;
    QByteArray ciphertext;
};
std::optional<Sealed> seal(const QByteArray& recipientPublicKey, const QByteArray& info, const QByteArray& associated,
                           const QByteArray& plain, const std::optional<KeyPair>& ephemeral = std::nullopt);
std::optional<QByteArray> open(const QByteArray& enc, const QByteArray& recipientPrivateKey, const QByteArray& info,
                               const QByteArray& associated, const QByteArray& ciphertext);

} // namespace Hpke
