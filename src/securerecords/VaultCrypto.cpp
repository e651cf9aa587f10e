/*
 * Encrypts short values and whole files with AES-256-GCM, seals messages to a public key with
 * HPKE, and derives the account's keys from a password and a secret key. Each sealing is bound to
 * a label that is not stored with the result, so the opener must rebuild the same label from what
 * it already knows. Files are handled as a run of separately sealed pieces, which keeps memory use
 * to about one piece. The functions hold no state between calls.
 */
#include "securerecords/VaultCrypto.h"

#include "platform/Crypto.h"
#include "platform/NewFile.h"
#include "platform/RegularFile.h"
#include "platform/Unicode.h"
#include "securerecords/Hpke.h"
#include "securerecords/StrictBase64.h"
#include "securerecords/VaultFormat.h"

#include <QFileInfo>
#include <limits>

// These lengths guard the format at compile time. The constants feed labels and key derivation, so
// a changed one would leave existing data impossible to open; a different spelling of equal length
// is not caught here.
static_assert(VaultFormat::version.size() == 3);
static_assert(VaultFormat::fileRole.size() == 5 && VaultFormat::recordRole.size() == 5 && VaultFormat::keyRole.size() == 5);
static_assert(VaultFormat::grantRole.size() == 6 && VaultFormat::shareRole.size() == 6);
static_assert(VaultFormat::secretKeyLabel.size() == 14 && VaultFormat::unlockLabel.size() == 10
              && VaultFormat::proofLabel.size() == 9 && VaultFormat::safetyLabel.size() == 10);
static_assert(VaultFormat::secretKeyLetters.size() == 32);

namespace {

constexpr Crypto::Aead vaultAead = Crypto::Aead::aes256Gcm;
constexpr int nonceSize = Crypto::aeadNonceSize;

// What every label starts with: the version tag and a blank.
QByteArray labelled(const QString& text)
{
    return QByteArray(VaultFormat::version.data(), VaultFormat::version.size()) + ' ' + text.toUtf8();
}

QString lowerUuid(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toLower();
}

// Seals into `out` (room for count + 28): the nonce, the ciphertext, the tag.
bool sealCombined(const char* plain, qint64 count, const QByteArray& key, const QByteArray& associated, char* out)
{
    // Every call draws a new nonce, since using one twice under the same key breaks GCM's secrecy
    // and its authentication. It is stored in front because openCombined() needs it and it is not
    // secret.
    const QByteArray nonce = Crypto::randomBytes(nonceSize);
    std::memcpy(out, nonce.constData(), nonceSize);
    return Crypto::seal(vaultAead, key, nonce, plain, count, associated, out + nonceSize);
}

// Opens the combined form of `count` bytes into `out` (room for count − 28).
bool openCombined(const char* sealed, qint64 count, const QByteArray& key, const QByteArray& associated, char* out)
{
    // Exactly 28 bytes is valid and holds an empty plaintext; anything less would make the
    // plaintext length negative.
    if (count < VaultCrypto::pieceOverhead)
        return false;
    const QByteArray nonce(sealed, nonceSize);
    return Crypto::open(vaultAead, key, nonce, sealed + nonceSize, count - nonceSize, associated, out);
}

VaultError fileError(const QString& what, const QString& path, const QString& reason)
{
    return VaultError::system(QStringLiteral("%1 %2: %3").arg(what, QFileInfo(path).fileName(), reason));
}

VaultError changedWhileLocking(const QString& path)
{
    return VaultError::system(
        QStringLiteral("%1: the file changed while it was being locked.").arg(QFileInfo(path).fileName()));
}

// An identity that can no longer be read counts as a change. Size and modification time are what
// is compared.
bool sameVersion(const FileSystem::Identity& a, const std::optional<FileSystem::Identity>& b)
{
    return b && a.size == b->size && a.modified == b->modified;
}

} // namespace

namespace VaultCrypto {

QByteArray randomBytes(qsizetype count)
{
    return Crypto::randomBytes(count);
}

QByteArray makeKey()
{
    return Crypto::randomBytes(Crypto::aeadKeySize);
}

// The caller must pass the same label to open(); under any other label the authentication fails
// and the value is reported as damaged.
VaultResult<QString> seal(const QByteArray& plain, const QByteArray& key, const QString& label)
{
    QByteArray combined(plain.size() + pieceOverhead, Qt::Uninitialized);
    if (!sealCombined(plain.constData(), plain.size(), key, labelled(label), combined.data()))
        return VaultError::system(QStringLiteral("The cipher refused to seal."));
    return StrictBase64::encode(combined);
}

VaultResult<QByteArray> open(const QString& sealed, const QByteArray& key, const QString& label)
{
    const auto combined = StrictBase64::decode(sealed);
    if (!combined || combined->size() < pieceOverhead)
        return VaultError::damaged();
    QByteArray plain(combined->size() - pieceOverhead, Qt::Uninitialized);
    if (!openCombined(combined->constData(), combined->size(), key, labelled(label), plain.data()))
        return VaultError::damaged();
    return plain;
}

// A sealed key has a fixed size: 32 bytes plus 28 make 60, which is 80 Base64 characters.
VaultResult<QString> sealKey(const QByteArray& keyToSeal, const QByteArray& key, const QString& label)
{
    if (keyToSeal.size() != Crypto::aeadKeySize)
        return VaultError::system(QStringLiteral("An item key is 32 bytes."));
    return seal(keyToSeal, key, label);
}

VaultResult<QByteArray> openKey(const QString& sealed, const QByteArray& key, const QString& label)
{
    auto opened = open(sealed, key, label);
    // A value can be authentic and still not be a key, so the length is checked after opening as
    // well.
    if (opened && opened.value().size() != Crypto::aeadKeySize)
        return VaultError::damaged();
    return opened;
}

// Must agree with what lockFile() writes: 4 leading bytes, the content, and 28 bytes for each
// piece. An empty file still has one piece and takes 32 bytes; chunkSize + 1 bytes need two pieces
// and take chunkSize + 61.
qint64 lockedSize(qint64 plainSize)
{
    const qint64 size = std::max<qint64>(plainSize, 0);
    // Rounds up by testing the remainder, because adding chunkSize - 1 first could overflow for
    // huge sizes.
    const qint64 pieces = std::max<qint64>(1, size / chunkSize + (size % chunkSize != 0 ? 1 : 0));
    qint64 total = 0;
    // A size too large for qint64 gives the maximum, so a comparison with a limit still comes out
    // as too large.
    if (__builtin_add_overflow(size, 4 + pieceOverhead * pieces, &total))
        return std::numeric_limits<qint64>::max();
    return total;
}

// The index keeps pieces from being swapped, the item id from being moved to another file, and the
// final flag from being cut off. Two pieces end in ":0:0" and ":1:1"; if the second is missing,
// the reader expects ":0:1" for the first and it does not open.
QByteArray pieceLabel(const QUuid& item, qint64 index, bool last)
{
    return labelled(VaultFormat::fileRole + lowerUuid(item) + QLatin1Char(':') + QString::number(index)
                    + QLatin1Char(':') + QLatin1Char(last ? '1' : '0'));
}

VaultDone lockFile(const QString& source, const QString& destination, const QUuid& item, const QByteArray& key,
                   const Progress& progress)
{
    const RegularFile in(source);
    // Taken before the first read and compared again after the last, so an edit made in between
    // shows.
    const auto start = in.identity();
    if (!in.isOpen() || !start)
        return fileError(QStringLiteral("Could not open"), source, in.error());
    in.adviseSequential();
    NewFile out(destination);
    if (!out.isOpen())
        return fileError(QStringLiteral("Could not create"), destination, out.error());
    if (!out.write(VaultFormat::fileMagic.data(), VaultFormat::fileMagic.size()))
        return fileError(QStringLiteral("Could not write"), destination, out.error());

    const qint64 size = start->size;
    QByteArray plain(std::min(std::max<qint64>(size, 1), chunkSize), Qt::Uninitialized);
    QByteArray sealed(plain.size() + pieceOverhead, Qt::Uninitialized);
    qint64 total = 0;
    qint64 index = 0;
    // The body runs once even for an empty file, giving it a single sealed piece without content.
    // unlockFile() relies on there being at least one.
    do {
        // Never past the size read at the start: the pieces must add up to
        // the size the caller reports for this file.
        const qint64 got = in.readAt(plain.data(), std::min(chunkSize, size - total), total);
        if (got < 0)
            return fileError(QStringLiteral("Could not read"), source, in.error());
        // The end came before the size noted at the start, so the file has shrunk.
        if (got == 0 && total < size) {
            out.remove();
            return changedWhileLocking(source);
        }
        total += got;
        const bool last = total >= size;
        if (!sealCombined(plain.constData(), got, key, pieceLabel(item, index, last), sealed.data()))
            return VaultError::system(QStringLiteral("The cipher refused to seal."));
        if (!out.write(sealed.constData(), got + pieceOverhead))
            return fileError(QStringLiteral("Could not write"), destination, out.error());
        ++index;
        if (progress)
            progress(size == 0 ? 1.0 : double(total) / double(size));
    } while (total < size);

    // Reading stops at the starting size, so a file that grew or was rewritten in place would
    // otherwise go unnoticed.
    if (!sameVersion(*start, in.identity())) {
        out.remove();
        return changedWhileLocking(source);
    }
    if (!out.close())
        return fileError(QStringLiteral("Could not write"), destination, out.error());
    return vaultDone();
}

// Each piece is written as soon as it has been authenticated, but only the last one proves that
// the file is complete. Until this returns success, the destination may hold just a beginning and
// must not be used.
VaultDone unlockFile(const QString& locked, const QString& destination, const QUuid& item, const QByteArray& key,
                     const Progress& progress)
{
    const RegularFile in(locked);
    if (!in.isOpen())
        return fileError(QStringLiteral("Could not open"), locked, in.error());
    const qint64 size = in.size();
    char magic[4];
    const qint64 gotMagic = in.readAt(magic, 4, 0);
    if (gotMagic < 0)
        return fileError(QStringLiteral("Could not read"), locked, in.error());
    if (gotMagic != 4 || QLatin1StringView(magic, 4) != VaultFormat::fileMagic)
        return VaultError::damaged();
    in.adviseSequential();
    NewFile out(destination);
    if (!out.isOpen())
        return fileError(QStringLiteral("Could not create"), destination, out.error());

    // Whatever the locked file claims, no more than one piece is held.
    QByteArray sealed(std::min(std::max<qint64>(size - 4, 0), chunkSize + pieceOverhead), Qt::Uninitialized);
    QByteArray plain(std::max<qint64>(sealed.size() - pieceOverhead, 0), Qt::Uninitialized);
    qint64 offset = 4;
    qint64 index = 0;
    // Four leading bytes alone are not a locked empty file, which would still carry one 28-byte
    // piece.
    if (offset >= size) {
        out.remove();
        return VaultError::damaged();
    }
    while (offset < size) {
        const qint64 got = in.readAt(sealed.data(), std::min<qint64>(sealed.size(), size - offset), offset);
        // Covers a failed read, which is negative, as well as a remainder too short for a nonce
        // and a tag.
        if (got < pieceOverhead) {
            out.remove();
            return VaultError::damaged();
        }
        offset += got;
        // Worked out from the position in the file and never read from it; the label then confirms
        // or refutes it.
        const bool last = offset >= size;
        if (!openCombined(sealed.constData(), got, key, pieceLabel(item, index, last), plain.data())
            || !out.write(plain.constData(), got - pieceOverhead)) {
            out.remove();
            return VaultError::damaged();
        }
        ++index;
        if (progress)
            progress(double(offset) / double(size));
    }
    if (!out.close()) {
        out.remove();
        return VaultError::damaged();
    }
    return vaultDone();
}

VaultResult<QString> sealTo(const QByteArray& publicKey, const QByteArray& plain, const QString& info)
{
    const auto sealed = Hpke::seal(publicKey, labelled(info), {}, plain);
    if (!sealed)
        return VaultError::system(QStringLiteral("The message could not be sealed to that key."));
    // The encapsulated key goes first without a length field, so openFrom() depends on it being 32
    // bytes.
    return StrictBase64::encode(sealed->enc + sealed->ciphertext);
}

VaultResult<QByteArray> openFrom(const QString& sealed, const QByteArray& privateKey, const QString& info)
{
    const auto bytes = StrictBase64::decode(sealed);
    // 32 bytes of encapsulated key and at least one of ciphertext; whether the rest is long enough
    // is left to Hpke::open().
    if (!bytes || bytes->size() < 33)
        return VaultError::damaged();
    const auto plain = Hpke::open(bytes->left(32), privateKey, labelled(info), {}, bytes->mid(32));
    if (!plain)
        return VaultError::damaged();
    return *plain;
}

// Builds the bytes of the statement only. Id and recipient are lowercased so that "Ab" and "ab"
// give the same statement, while the sealed text stays as it is, because case matters in Base64.
QByteArray shareStatement(const QUuid& item, const QString& recipient, const QString& sealed)
{
    return labelled(VaultFormat::shareRole + lowerUuid(item) + QLatin1Char('|') + recipient.toLower()
                    + QLatin1Char('|') + sealed);
}

// The same password, secret key, email, salt and rounds give the same keys, and a change in any of
// them gives others. Failure shows as an empty DerivedKeys, which the caller has to check for.
DerivedKeys derive(const QString& password, const SecretKey& secretKey, const QString& email, const QByteArray& salt,
                   quint32 rounds)
{
    // NFKC makes equal-looking input equal in bytes: "é" typed as one character or as "e" with a
    // combining accent gives the same key.
    const QByteArray p = Crypto::pbkdf2Sha256(Unicode::nfkc(password).toUtf8(), salt, rounds, 32);
    const QByteArray s = Crypto::hkdf(secretKey.bytes, email.toLower().toUtf8(),
                                      QByteArray(VaultFormat::secretKeyLabel.data(), VaultFormat::secretKeyLabel.size()), 32);
    if (p.size() != 32 || s.size() != 32)
        return {};
    QByteArray m(32, Qt::Uninitialized);
    // XOR makes both halves necessary: 0x5A and 0x0F give 0x55, and knowing one of them says
    // nothing about the result.
    for (int i = 0; i < 32; ++i)
        m[i] = char(p[i] ^ s[i]);
    const auto label = [](QLatin1StringView text) { return QByteArray(text.data(), text.size()); };
    // Different labels give independent outputs from the same secret, so the proof does not reveal
    // the unlock key.
    return {Crypto::hkdf(m, salt, label(VaultFormat::unlockLabel), 32),
            StrictBase64::encode(Crypto::hkdf(m, salt, label(VaultFormat::proofLabel), 32))};
}

} // namespace VaultCrypto
