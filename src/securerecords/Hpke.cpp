/*
 * Encrypts a message to the holder of an X25519 private key and opens it again. To seal, an
 * ephemeral key pair and the recipient's public key give a shared secret, the key schedule
 * stretches that into a Context, and the Context encrypts; opening recovers the same secret from
 * the private key and the sent ephemeral public key. Both sides must give the same info and
 * associated data, or opening fails. A Context counts its messages, so they have to be opened in
 * the order they were sealed.
 */
#include "securerecords/Hpke.h"

#include "platform/Crypto.h"
#include "securerecords/VaultFormat.h"

namespace {

// High byte first: 258 becomes the bytes 1 and 2.
QByteArray twoBytes(quint16 value)
{
    QByteArray out(2, Qt::Uninitialized);
    out[0] = char(value >> 8);
    out[1] = char(value & 0xff);
    return out;
}

// The encapsulation steps hash under this shorter suite and the key schedule under hpkeSuite;
// swapping them would give keys the other side cannot derive.
QByteArray kemSuite()
{
    return "KEM" + twoBytes(VaultFormat::hpkeKem);
}

QByteArray hpkeSuite()
{
    return "HPKE" + twoBytes(VaultFormat::hpkeKem) + twoBytes(VaultFormat::hpkeKdf) + twoBytes(VaultFormat::hpkeAead);
}

QByteArray labeledExtract(const QByteArray& suite, const QByteArray& salt, const char* label, const QByteArray& ikm)
{
    return Crypto::hkdfExtract(salt, "HPKE-v1" + suite + label + ikm);
}

QByteArray labeledExpand(const QByteArray& suite, const QByteArray& prk, const char* label, const QByteArray& info,
                         int length)
{
    // The length is hashed too, so a shorter output is not the start of a longer one.
    return Crypto::hkdfExpand(prk, twoBytes(quint16(length)) + "HPKE-v1" + suite + label + info, length);
}

std::optional<QByteArray> extractAndExpand(const QByteArray& dh, const QByteArray& kemContext)
{
    const QByteArray prk = labeledExtract(kemSuite(), {}, "eae_prk", dh);
    const QByteArray secret = labeledExpand(kemSuite(), prk, "shared_secret", kemContext, 32);
    if (secret.size() != 32)
        return std::nullopt;
    return secret;
}

// The nonce of one message: the base nonce with the sequence number in its last bytes.
QByteArray nonceFor(const QByteArray& baseNonce, quint64 sequence)
{
    QByteArray nonce = baseNonce;
    // The lowest byte of the sequence goes last: 258 flips the last byte with 2 and the one before
    // it with 1, while 0 leaves the base nonce as it is.
    for (int i = 0; i < 8; ++i)
        nonce[nonce.size() - 1 - i] = char(nonce[nonce.size() - 1 - i] ^ char((sequence >> (8 * i)) & 0xff));
    return nonce;
}

} // namespace

namespace Hpke {

// The same input always gives the same pair, so the input must be as secret as the private key.
KeyPair deriveKeyPair(const QByteArray& inputKey)
{
    const QByteArray prk = labeledExtract(kemSuite(), {}, "dkp_prk", inputKey);
    const QByteArray privateKey = labeledExpand(kemSuite(), prk, "sk", {}, 32);
    return {privateKey, Crypto::x25519PublicKey(privateKey)};
}

std::optional<Encapsulation> encap(const QByteArray& recipientPublicKey, const KeyPair& ephemeral)
{
    const auto dh = Crypto::x25519(ephemeral.privateKey, recipientPublicKey);
    if (!dh)
        return std::nullopt;
    const auto secret = extractAndExpand(*dh, ephemeral.publicKey + recipientPublicKey);
    if (!secret)
        return std::nullopt;
    return Encapsulation{*secret, ephemeral.publicKey};
}

std::optional<QByteArray> decap(const QByteArray& enc, const QByteArray& recipientPrivateKey)
{
    const auto dh = Crypto::x25519(recipientPrivateKey, enc);
    if (!dh)
        return std::nullopt;
    // The order is the ephemeral key, then the recipient's, as in encap; the recipient's public
    // key is worked out again from the private one.
    return extractAndExpand(*dh, enc + Crypto::x25519PublicKey(recipientPrivateKey));
}

Context keySchedule(const QByteArray& sharedSecret, const QByteArray& info)
{
    const QByteArray suite = hpkeSuite();
    const QByteArray context = QByteArray(1, '\0') // base mode
        + labeledExtract(suite, {}, "psk_id_hash", {}) + labeledExtract(suite, {}, "info_hash", info);
    // The shared secret goes in as the salt, and the key material is empty because base mode has
    // no pre-shared key.
    const QByteArray secret = labeledExtract(suite, sharedSecret, "secret", {});
    return Context{labeledExpand(suite, secret, "key", context, Crypto::aeadKeySize),
                   labeledExpand(suite, secret, "base_nonce", context, Crypto::aeadNonceSize),
                   labeledExpand(suite, secret, "exp", context, 32), 0};
}

// The sequence moves on only after a success. Sealing with two copies of one Context would use the
// same nonce twice under one key.
std::optional<QByteArray> Context::seal(const QByteArray& associated, const QByteArray& plain)
{
    auto sealed = Crypto::seal(Crypto::Aead::chacha20Poly1305, key, nonceFor(baseNonce, sequence), plain, associated);
    if (sealed)
        ++sequence;
    return sealed;
}

std::optional<QByteArray> Context::open(const QByteArray& associated, const QByteArray& sealed)
{
    auto plain = Crypto::open(Crypto::Aead::chacha20Poly1305, key, nonceFor(baseNonce, sequence), sealed, associated);
    // A message that fails to open leaves the sequence alone, so the right one can still be opened
    // next.
    if (plain)
        ++sequence;
    return plain;
}

std::optional<Sealed> seal(const QByteArray& recipientPublicKey, const QByteArray& info, const QByteArray& associated,
                           const QByteArray& plain, const std::optional<KeyPair>& ephemeral)
{
    // Each Context starts at sequence 0, so giving the same ephemeral pair again for the same
    // recipient and info would repeat both key and nonce.
    const KeyPair own = ephemeral ? *ephemeral : deriveKeyPair(Crypto::randomBytes(32));
    const auto encapsulated = encap(recipientPublicKey, own);
    if (!encapsulated)
        return std::nullopt;
    Context context = keySchedule(encapsulated->sharedSecret, info);
    auto ciphertext = context.seal(associated, plain);
    if (!ciphertext)
        return std::nullopt;
    return Sealed{encapsulated->enc, *ciphertext};
}

std::optional<QByteArray> open(const QByteArray& enc, const QByteArray& recipientPrivateKey, const QByteArray& info,
                               const QByteArray& associated, const QByteArray& ciphertext)
{
    const auto secret = decap(enc, recipientPrivateKey);
    if (!secret)
        return std::nullopt;
    Context context = keySchedule(*secret, info);
    return context.open(associated, ciphertext);
}

} // namespace Hpke
