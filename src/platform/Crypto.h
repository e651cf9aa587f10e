#pragma once

#include <QByteArray>
#include <optional>

// The cryptographic primitives the program uses, on OpenSSL's EVP interfaces.
// Every function is free of shared state and safe on any thread. Keys, nonces
// and outputs are raw bytes; a function that can be handed bad input (a key
// of the wrong length, a tag that does not match) says so by returning
// nothing, and logs the library's reason.
namespace Crypto {

// `count` bytes from the system's secure random source. A failure of that
// source stops the program: nothing may go on with predictable keys.
QByteArray randomBytes(qsizetype count);

QByteArray sha256(const QByteArray& bytes);
QByteArray hmacSha256(const QByteArray& key, const QByteArray& bytes);

// HKDF-SHA256 in its two steps (extract gives the 32-byte pseudorandom key),
// and both at once. `length` is at most 255 × 32; an empty result is a failure.
QByteArray hkdfExtract(const QByteArray& salt, const QByteArray& inputKey);
QByteArray hkdfExpand(const QByteArray& pseudorandomKey, const QByteArray& info, int length);
QByteArray hkdf(const QByteArray& inputKey, const QByteArray& salt, const QByteArray& info, int length);

// PBKDF2 with HMAC-SHA256; an empty result is a failure.
QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, quint32 iterations, int length);

// Authenticated encryption with a 32-byte key, a 12-byte nonce and a 16-byte tag.
enum class Aead { aes256Gcm, chacha20Poly1305 };
constexpr int aeadKeySize = 32;
constexpr int aeadNonceSize = 12;
constexpr int aeadTagSize = 16;

// Seals `count` plain bytes into `out`, which has room for count + 16:
// the ciphertext followed by the tag. False when the cipher refuses.
bool seal(Aead aead, const QByteArray& key, const QByteArray& nonce, const char* plain, qsizetype count,
          const QByteArray& associated, char* out);
// Opens `count` bytes of ciphertext and tag into `out` (room for count − 16).
// False when the bytes, the key, the nonce or the associated data do not match.
bool open(Aead aead, const QByteArray& key, const QByteArray& nonce, const char* sealed, qsizetype count,
          const QByteArray& associated, char* out);
// The same on whole byte arrays: ciphertext followed by tag.
std::optional<QByteArray> seal(Aead aead, const QByteArray& key, const QByteArray& nonce, const QByteArray& plain,
                               const QByteArray& associated = {});
std::optional<QByteArray> open(Aead aead, const QByteArray& key, const QByteArray& nonce, const QByteArray& sealed,
                               const QByteArray& associated = {});

// X25519 with raw 32-byte keys. The shared secret is refused (nothing) when
// the peer's key is a low-order point, whose result would be all zeros.
QByteArray x25519PublicKey(const QByteArray& privateKey32);
std::optional<QByteArray> x25519(const QByteArray& privateKey32, const QByteArray& peerPublicKey32);

// Ed25519 with raw keys: the 32-byte private seed, the 32-byte public key and
// 64-byte signatures. Sign and the public key are empty on bad input.
bool ed25519Verify(const QByteArray& publicKey32, const QByteArray& message, const QByteArray& signature64);
QByteArray ed25519Sign(const QByteArray& privateKey32, const QByteArray& message);
QByteArray ed25519PublicKey(const QByteArray& privateKey32);

// Compares in time that does not depend on where the bytes differ.
bool equalConstantTime(const QByteArray& a, const QByteArray& b);

} // namespace Crypto
