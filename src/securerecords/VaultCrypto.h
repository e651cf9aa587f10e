#pragma once

#include "securerecords/SecretKey.h"
#include "securerecords/VaultError.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <functional>

// The encryption of the secure-records format: records and item keys sealed
// as short texts, files locked piece by piece, and messages sealed to a
// public key. Everything is free of shared state and may run on any thread;
// lockFile and unlockFile block on the disk, so callers run them on a worker.
// Whatever fails to open is `damaged`, never a more precise error.
namespace VaultCrypto {

inline constexpr quint32 defaultRounds = 650000;
inline constexpr qint64 chunkSize = 4194304; // plain bytes per piece of a locked file
inline constexpr int pieceOverhead = 28;     // the nonce and tag each piece adds

// `count` bytes from the system's secure random source.
QByteArray randomBytes(qsizetype count);
// A new random 256-bit item key.
QByteArray makeKey();

// AES-256-GCM with a fresh nonce, bound to the label; Base64 of nonce, ciphertext and tag.
VaultResult<QString> seal(const QByteArray& plain, const QByteArray& key, const QString& label);
VaultResult<QByteArray> open(const QString& sealed, const QByteArray& key, const QString& label);
VaultResult<QString> sealKey(const QByteArray& keyToSeal, const QByteArray& key, const QString& label);
VaultResult<QByteArray> openKey(const QString& sealed, const QByteArray& key, const QString& label);

// The locked file's size for a plain file of `plainSize` bytes.
qint64 lockedSize(qint64 plainSize);
QByteArray pieceLabel(const QUuid& item, qint64 index, bool last);

// Called after each piece with the share done so far (0 to 1).
using Progress = std::function<void(double)>;

// Locks `source` into the new file `destination` (refused when something is
// already there). A source that changes while it is locked fails the lock
// and leaves no destination; any other failure leaves the partial
// destination for the caller to remove.
VaultDone lockFile(const QString& source, const QString& destination, const QUuid& item, const QByteArray& key,
                   const Progress& progress = {});
// Unlocks into the new file `destination`; on any failure once it exists it
// is removed.
VaultDone unlockFile(const QString& locked, const QString& destination, const QUuid& item, const QByteArray& key,
                     const Progress& progress = {});

// HPKE to an X25519 public key: Base64 of the 32-byte encapsulated key and the ciphertext.
VaultResult<QString> sealTo(const QByteArray& publicKey, const QByteArray& plain, const QString& info);
VaultResult<QByteArray> openFrom(const QString& sealed, const QByteArray& privateKey, const QString& info);

QByteArray shareStatement(const QUuid& item, const QString& recipient, const QString& sealed);

struct DerivedKeys {
    QByteArray unlock; // 256-bit key
    QString proof;     // Base64 of 32 bytes
};
DerivedKeys derive(const QString& password, const SecretKey& secretKey, const QString& email, const QByteArray& salt,
                   quint32 rounds);

} // namespace VaultCrypto
