/*
 * Wraps OpenSSL's EVP interface in functions that take and return byte arrays. The derivation
 * functions build a parameter list and share one runner; sealing and opening share the cipher
 * choice, the size check and the slicing; the X25519 and Ed25519 functions share the loading of
 * raw 32-byte keys. Library objects sit in owning handles, so every early return frees them.
 * Failure comes back as an empty array, no value or false, except for random bytes, where it ends
 * the process. OpenSSL keeps its errors in a queue for each thread, so paths that expect a refusal
 * empty it.
 */
#include "platform/Crypto.h"

#include <QLoggingCategory>
#include <memory>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

Q_LOGGING_CATEGORY(cryptoLog, "com.varnok.tresk.crypto")

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;
using KeyHandle = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
using KdfContext = std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)>;

const unsigned char* cryptoBytes(const QByteArray& bytes)
{
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

// The library's own words for the last failure, for the log.
QString cryptoReason()
{
    // Takes the oldest entry of this thread's error queue; the rest are dropped so that a later
    // failure isn't explained with leftovers from this one.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return QStringLiteral("no reason given");
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return QString::fromLatin1(text);
}

// Any value other than aes256Gcm selects ChaCha20-Poly1305.
const EVP_CIPHER* cipherOf(Crypto::Aead aead)
{
    return aead == Crypto::Aead::aes256Gcm ? EVP_aes_256_gcm() : EVP_chacha20_poly1305();
}

// Must be checked before the cipher is set up: OpenSSL gets bare pointers and reads as many bytes
// as the cipher needs, so a short key would be read past its end.
bool aeadInputsFit(const QByteArray& key, const QByteArray& nonce)
{
    return key.size() == Crypto::aeadKeySize && nonce.size() == Crypto::aeadNonceSize;
}

// EVP takes lengths as int: large inputs go through in slices.
template <typename Step>
bool inSlices(const char* in, qsizetype count, char* out, Step step)
{
    // 1 GiB, which fits an int. An input of 2.5 GiB goes through as two full slices and one of
    // half a GiB; an empty input makes no call and succeeds.
    constexpr qsizetype slice = 1 << 30;
    for (qsizetype done = 0; done < count; done += slice) {
        const int length = int(std::min(slice, count - done));
        int written = 0;
        // Both ciphers give out as many bytes as they take in, which keeps the input and output
        // offsets equal. Any other count would put the next slice in the wrong place, so it counts
        // as failure.
        if (step(reinterpret_cast<unsigned char*>(out + done), &written,
                 reinterpret_cast<const unsigned char*>(in + done), length) != 1 || written != length)
            return false;
    }
    return true;
}

// One run of a named key-derivation function of the library.
QByteArray deriveWith(const char* name, OSSL_PARAM* params, int length)
{
    // Refused before the output array is made, so callers may pass a length on without checking
    // its lower bound.
    if (length <= 0)
        return {};
    std::unique_ptr<EVP_KDF, decltype(&EVP_KDF_free)> kdf(EVP_KDF_fetch(nullptr, name, nullptr), EVP_KDF_free);
    if (!kdf) {
        qCWarning(cryptoLog) << name << "is not available:" << cryptoReason();
        return {};
    }
    KdfContext context(EVP_KDF_CTX_new(kdf.get()), EVP_KDF_CTX_free);
    // Left uninitialised because a successful run fills every byte; on failure the array is
    // dropped and an empty one returned.
    QByteArray out(length, Qt::Uninitialized);
    if (!context || EVP_KDF_derive(context.get(), reinterpret_cast<unsigned char*>(out.data()), size_t(length),
                                   params) != 1) {
        qCWarning(cryptoLog) << name << "failed:" << cryptoReason();
        return {};
    }
    return out;
}

OSSL_PARAM octets(const char* key, const QByteArray& bytes)
{
    // The library reads these; an empty array still needs a valid pointer.
    static const char empty = 0;
    // Stores the pointer, not the bytes, so the array must outlive the derivation. The const_cast
    // is there because the constructor function takes a non-const pointer even for input.
    return OSSL_PARAM_construct_octet_string(key, const_cast<char*>(bytes.isEmpty() ? &empty : bytes.constData()),
                                             size_t(bytes.size()));
}

// Runs one half of HKDF, chosen by `mode`. The parameters point at the local variables and at the
// arguments, so the list can't be handed on beyond this call.
QByteArray hkdfRun(int mode, const QByteArray& key, const QByteArray& salt, const QByteArray& info, int length)
{
    // A writable array because the parameter takes a plain char pointer; the size of 0 passed with
    // it tells OpenSSL to measure the string itself.
    char digest[] = "SHA256";
    OSSL_PARAM params[6];
    int n = 0;
    int modeValue = mode;
    params[n++] = OSSL_PARAM_construct_int(OSSL_KDF_PARAM_MODE, &modeValue);
    params[n++] = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0);
    params[n++] = octets(OSSL_KDF_PARAM_KEY, key);
    // The salt belongs to the extract step and the info to the expand step, so each is left out of
    // the other. Either half uses five of the six slots, the end marker included.
    if (mode != EVP_KDF_HKDF_MODE_EXPAND_ONLY)
        params[n++] = octets(OSSL_KDF_PARAM_SALT, salt);
    if (mode != EVP_KDF_HKDF_MODE_EXTRACT_ONLY)
        params[n++] = octets(OSSL_KDF_PARAM_INFO, info);
    // OpenSSL reads the list up to this marker; without it the read would run on past the last
    // entry.
    params[n] = OSSL_PARAM_construct_end();
    return deriveWith("HKDF", params, length);
}

// Gives an empty handle for a key of the wrong size, and also when OpenSSL refuses it, so callers
// need a single test.
KeyHandle rawPrivateKey(int type, const QByteArray& privateKey32)
{
    if (privateKey32.size() != 32)
        return {nullptr, EVP_PKEY_free};
    return {EVP_PKEY_new_raw_private_key(type, nullptr, cryptoBytes(privateKey32), 32), EVP_PKEY_free};
}

KeyHandle rawPublicKey(int type, const QByteArray& publicKey32)
{
    if (publicKey32.size() != 32)
        return {nullptr, EVP_PKEY_free};
    return {EVP_PKEY_new_raw_public_key(type, nullptr, cryptoBytes(publicKey32), 32), EVP_PKEY_free};
}

QByteArray publicKeyOf(int type, const QByteArray& privateKey32)
{
    // Checked here as well as in rawPrivateKey() so that the log names the wrong size; that case
    // puts nothing in OpenSSL's queue.
    if (privateKey32.size() != 32) {
        qCWarning(cryptoLog) << "a private key is 32 bytes, not" << privateKey32.size();
        return {};
    }
    const KeyHandle key = rawPrivateKey(type, privateKey32);
    QByteArray out(32, Qt::Uninitialized);
    // Goes in as the room available and comes back as the bytes written, hence the second check
    // against 32.
    size_t length = 32;
    if (!key || EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(out.data()), &length) != 1
        || length != 32) {
        qCWarning(cryptoLog) << "no public key for that private key:" << cryptoReason();
        return {};
    }
    return out;
}

} // namespace

namespace Crypto {

// A count of zero or less gives an empty array. A failing source stops the program, because a
// caller could not tell unfilled bytes from random ones.
QByteArray randomBytes(qsizetype count)
{
    QByteArray out(std::max<qsizetype>(count, 0), Qt::Uninitialized);
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), int(count)) != 1)
        qFatal("The system's secure random source failed: %s", qPrintable(cryptoReason()));
    return out;
}

// Returns 32 bytes, or an empty array on failure, so callers can tell the two apart by size.
QByteArray sha256(const QByteArray& bytes)
{
    QByteArray out(32, Qt::Uninitialized);
    unsigned int length = 0;
    if (EVP_Digest(bytes.constData(), size_t(bytes.size()), reinterpret_cast<unsigned char*>(out.data()), &length,
                   EVP_sha256(), nullptr)
            != 1
        || length != 32) {
        qCWarning(cryptoLog) << "SHA-256 failed:" << cryptoReason();
        return {};
    }
    return out;
}

QByteArray hmacSha256(const QByteArray& key, const QByteArray& bytes)
{
    std::unique_ptr<EVP_MAC, decltype(&EVP_MAC_free)> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr), EVP_MAC_free);
    if (!mac)
        return {};
    std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)> context(EVP_MAC_CTX_new(mac.get()), EVP_MAC_CTX_free);
    char digest[] = "SHA256";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                           OSSL_PARAM_construct_end()};
    // OpenSSL takes a null key to mean that none is given, so an empty key is passed as a valid
    // pointer with length 0.
    static const unsigned char noKey = 0;
    QByteArray out(32, Qt::Uninitialized);
    size_t length = 0;
    if (!context || EVP_MAC_init(context.get(), key.isEmpty() ? &noKey : cryptoBytes(key), size_t(key.size()), params) != 1
        || EVP_MAC_update(context.get(), cryptoBytes(bytes), size_t(bytes.size())) != 1
        || EVP_MAC_final(context.get(), reinterpret_cast<unsigned char*>(out.data()), &length, 32) != 1
        || length != 32) {
        qCWarning(cryptoLog) << "HMAC-SHA256 failed:" << cryptoReason();
        return {};
    }
    return out;
}

// Takes the salt first, while hkdfRun() takes the key first; both are byte arrays, so the compiler
// would not notice a swap. The result is one SHA-256 output, 32 bytes.
QByteArray hkdfExtract(const QByteArray& salt, const QByteArray& inputKey)
{
    return hkdfRun(EVP_KDF_HKDF_MODE_EXTRACT_ONLY, inputKey, salt, {}, 32);
}

QByteArray hkdfExpand(const QByteArray& pseudorandomKey, const QByteArray& info, int length)
{
    // HKDF numbers its blocks with a single byte, so it can give at most 255 blocks of 32 bytes,
    // 8160 in all.
    if (length > 255 * 32)
        return {};
    return hkdfRun(EVP_KDF_HKDF_MODE_EXPAND_ONLY, pseudorandomKey, {}, info, length);
}

QByteArray hkdf(const QByteArray& inputKey, const QByteArray& salt, const QByteArray& info, int length)
{
    const QByteArray key = hkdfExtract(salt, inputKey);
    // An empty key means the extract step failed; expanding it would give output that doesn't
    // depend on the input key.
    return key.isEmpty() ? QByteArray() : hkdfExpand(key, info, length);
}

QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, quint32 iterations, int length)
{
    if (iterations == 0)
        return {};
    char digest[] = "SHA256";
    // Copied because the parameter keeps a pointer to a non-const unsigned int.
    unsigned int rounds = iterations;
    // Plain PKCS#5 rules: the library's default lower bounds on salt and key
    // length (meant for FIPS checks) would refuse published vectors and
    // formats that chose shorter salts.
    int pkcs5 = 1;
    OSSL_PARAM params[] = {octets(OSSL_KDF_PARAM_PASSWORD, password), octets(OSSL_KDF_PARAM_SALT, salt),
                           OSSL_PARAM_construct_uint(OSSL_KDF_PARAM_ITER, &rounds),
                           OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
                           OSSL_PARAM_construct_int(OSSL_KDF_PARAM_PKCS5, &pkcs5), OSSL_PARAM_construct_end()};
    return deriveWith("PBKDF2", params, length);
}

// Writes `count` encrypted bytes followed by the tag, so `out` needs room for count + aeadTagSize.
// The caller must not use a nonce twice with the same key: with either cipher that gives away how
// the two texts relate and weakens the tag. This is not checked here.
bool seal(Aead aead, const QByteArray& key, const QByteArray& nonce, const char* plain, qsizetype count,
          const QByteArray& associated, char* out)
{
    if (!aeadInputsFit(key, nonce) || count < 0)
        return false;
    CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int unused = 0;
    // The order is fixed: the cipher, then the nonce length, then key and nonce, then the
    // associated data, then the text, and the tag only after the final call. The chain stops at
    // the first step that fails. Associated data is covered by the tag but not written to `out`,
    // so open() must be given the same bytes.
    const bool sealed = context && EVP_EncryptInit_ex(context.get(), cipherOf(aead), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_SET_IVLEN, aeadNonceSize, nullptr) == 1
        && EVP_EncryptInit_ex(context.get(), nullptr, nullptr, cryptoBytes(key), cryptoBytes(nonce)) == 1
        && (associated.isEmpty()
            || EVP_EncryptUpdate(context.get(), nullptr, &unused, cryptoBytes(associated), int(associated.size())) == 1)
        && inSlices(plain, count, out,
                    [&](unsigned char* o, int* w, const unsigned char* i, int n) {
                        return EVP_EncryptUpdate(context.get(), o, w, i, n);
                    })
        && EVP_EncryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(out + count), &unused) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_GET_TAG, aeadTagSize, out + count) == 1;
    if (!sealed)
        qCWarning(cryptoLog) << "sealing failed:" << cryptoReason();
    return sealed;
}

// Expects the layout seal() writes, with the tag at the end. Plain bytes reach `out` before the
// tag has been checked, so they may be used only when this returns true.
bool open(Aead aead, const QByteArray& key, const QByteArray& nonce, const char* sealed, qsizetype count,
          const QByteArray& associated, char* out)
{
    if (!aeadInputsFit(key, nonce) || count < aeadTagSize)
        return false;
    const qsizetype plainCount = count - aeadTagSize;
    // Copied because the control call below takes a non-const pointer, while the input is const.
    QByteArray tag(sealed + plainCount, aeadTagSize);
    CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int unused = 0;
    // Same order as in seal(), but the expected tag is set before the final call, since that call
    // compares it and gives the verdict. Changed text, associated data, key or nonce all end there
    // as false.
    const bool opened = context && EVP_DecryptInit_ex(context.get(), cipherOf(aead), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_SET_IVLEN, aeadNonceSize, nullptr) == 1
        && EVP_DecryptInit_ex(context.get(), nullptr, nullptr, cryptoBytes(key), cryptoBytes(nonce)) == 1
        && (associated.isEmpty()
            || EVP_DecryptUpdate(context.get(), nullptr, &unused, cryptoBytes(associated), int(associated.size())) == 1)
        && inSlices(sealed, plainCount, out,
                    [&](unsigned char* o, int* w, const unsigned char* i, int n) {
                        return EVP_DecryptUpdate(context.get(), o, w, i, n);
                    })
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_SET_TAG, aeadTagSize, tag.data()) == 1
        && EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(out + plainCount), &unused) == 1;
    ERR_clear_error(); // a tag that does not match is an answer, not a fault to log
    if (!opened && plainCount > 0)
        OPENSSL_cleanse(out, size_t(plainCount)); // no unauthenticated plain bytes left behind
    return opened;
}

std::optional<QByteArray> seal(Aead aead, const QByteArray& key, const QByteArray& nonce, const QByteArray& plain,
                               const QByteArray& associated)
{
    // Room for the tag is part of the array, so the result is aeadTagSize bytes longer than the
    // text; an empty text gives the tag alone.
    QByteArray out(plain.size() + aeadTagSize, Qt::Uninitialized);
    if (!seal(aead, key, nonce, plain.constData(), plain.size(), associated, out.data()))
        return std::nullopt;
    return out;
}

std::optional<QByteArray> open(Aead aead, const QByteArray& key, const QByteArray& nonce, const QByteArray& sealed,
                               const QByteArray& associated)
{
    // Checked before the subtraction below, which would otherwise give a negative size.
    if (sealed.size() < aeadTagSize)
        return std::nullopt;
    QByteArray out(sealed.size() - aeadTagSize, Qt::Uninitialized);
    if (!open(aead, key, nonce, sealed.constData(), sealed.size(), associated, out.data()))
        return std::nullopt;
    return out;
}

QByteArray x25519PublicKey(const QByteArray& privateKey32)
{
    return publicKeyOf(EVP_PKEY_X25519, privateKey32);
}

// No value comes back for a key of the wrong size, a failed derivation or an all-zero result. The
// bytes returned are the raw shared secret; as usual with X25519, they should go through a key
// derivation such as hkdf() before serving as a key.
std::optional<QByteArray> x25519(const QByteArray& privateKey32, const QByteArray& peerPublicKey32)
{
    const KeyHandle own = rawPrivateKey(EVP_PKEY_X25519, privateKey32);
    const KeyHandle peer = rawPublicKey(EVP_PKEY_X25519, peerPublicKey32);
    if (!own || !peer)
        return std::nullopt;
    KeyContext context(EVP_PKEY_CTX_new(own.get(), nullptr), EVP_PKEY_CTX_free);
    QByteArray out(32, Qt::Uninitialized);
    size_t length = 32;
    if (!context || EVP_PKEY_derive_init(context.get()) != 1 || EVP_PKEY_derive_set_peer(context.get(), peer.get()) != 1
        || EVP_PKEY_derive(context.get(), reinterpret_cast<unsigned char*>(out.data()), &length) != 1 || length != 32) {
        ERR_clear_error(); // a low-order peer key lands here too: the caller's answer is "no"
        return std::nullopt;
    }
    // An all-zero secret comes from a low-order peer key and is the same whatever the private key
    // is, so it must not be used. The comparison takes constant time because `out` is secret.
    if (equalConstantTime(out, QByteArray(32, '\0')))
        return std::nullopt;
    return out;
}

// Answers false alike for a key or signature of the wrong size, a key that can't be loaded and a
// signature that doesn't match; none of these is logged.
bool ed25519Verify(const QByteArray& publicKey32, const QByteArray& message, const QByteArray& signature64)
{
    const KeyHandle key = rawPublicKey(EVP_PKEY_ED25519, publicKey32);
    if (!key || signature64.size() != 64) {
        ERR_clear_error();
        return false;
    }
    DigestContext context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // The digest is left null because Ed25519 does its own hashing. It also needs the whole
    // message at once, hence the one-shot call.
    const bool valid = context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1
        && EVP_DigestVerify(context.get(), cryptoBytes(signature64), 64, cryptoBytes(message), size_t(message.size()))
            == 1;
    // A mismatch may leave entries in the queue, which cryptoReason() would later report for some
    // other failure.
    ERR_clear_error();
    return valid;
}

// Ed25519 uses no randomness when signing, so the same key and message give the same 64 bytes
// again.
QByteArray ed25519Sign(const QByteArray& privateKey32, const QByteArray& message)
{
    if (privateKey32.size() != 32) {
        qCWarning(cryptoLog) << "a private key is 32 bytes, not" << privateKey32.size();
        return {};
    }
    const KeyHandle key = rawPrivateKey(EVP_PKEY_ED25519, privateKey32);
    DigestContext context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    QByteArray out(64, Qt::Uninitialized);
    // The room available on the way in, the bytes written on the way out.
    size_t length = 64;
    if (!key || !context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1
        || EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(out.data()), &length, cryptoBytes(message),
                          size_t(message.size()))
            != 1
        || length != 64) {
        qCWarning(cryptoLog) << "Ed25519 signing failed:" << cryptoReason();
        return {};
    }
    return out;
}

QByteArray ed25519PublicKey(const QByteArray& privateKey32)
{
    return publicKeyOf(EVP_PKEY_ED25519, privateKey32);
}

bool equalConstantTime(const QByteArray& a, const QByteArray& b)
{
    // The sizes are compared first because CRYPTO_memcmp reads a.size() bytes from both arrays.
    // Arrays of different length return early, so the time taken can reveal a length but not where
    // the contents differ.
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace Crypto
