#pragma once

#include "securerecords/VaultAPI.h"
#include "securerecords/VaultCrypto.h"
#include "securerecords/VaultEntry.h"
#include "securerecords/VaultError.h"
#include "securerecords/VaultUsage.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

// The person's space in the secure-records service as this program sees it
// once paired: the space's id, the 256-bit space key the secure-records app
// granted, and the client. It turns records into the sealed items the service
// stores (each record sealed with its own item key, the item key sealed with
// the space key) and back, and runs the service's operations of several
// steps. It never changes after it is made, so several workers may use it at
// once; every operation blocks and runs on a worker.
class VaultSpace {
public:
    VaultSpace(QString space, QByteArray key, std::shared_ptr<const VaultAPI> api);

    const QString& space() const { return space_; }
    const QByteArray& key() const { return key_; }
    const VaultAPI& api() const { return *api_; }

    // The sealed item without its "type", "version" or "size": "id", "space",
    // "data", "key" and "travel".
    VaultResult<nlohmann::json> lockedBody(const VaultRecord& record, const QUuid& id, const QByteArray& itemKey) const;

    // The entries of this space, newest change first.
    VaultResult<QList<VaultEntry>> list(bool includeTrash = false) const;
    VaultResult<VaultEntry> save(const VaultRecord& record, const std::optional<VaultEntry>& replacing = std::nullopt) const;
    // Locks the file into a scratch copy, announces it, uploads the copy and
    // commits it. Progress: 0.3 × the locking, then 0.35, 0.95 and 1.0. The
    // scratch copy is gone afterwards, whatever happened.
    VaultResult<VaultEntry> saveFile(const QString& file, const std::optional<QString>& title, const QString& notes,
                                     const VaultCrypto::Progress& progress = {}) const;
    // Sends a file that is already locked (it stays where it is).
    VaultResult<VaultEntry> sendLocked(const QString& locked, const QUuid& id, const QByteArray& itemKey,
                                       const VaultRecord& record, const QString& lockedSha256) const;
    // The entry's locked file as stored, in a scratch file the caller owns.
    VaultResult<QString> fetchLocked(const VaultEntry& entry) const;
    VaultResult<QString> restore(const VaultEntry& entry, const QString& folder,
                                 const VaultCrypto::Progress& progress = {}) const;
    VaultDone purge(const VaultEntry& entry) const;
    VaultDone trash(const VaultEntry& entry) const;
    VaultDone untrash(const VaultEntry& entry) const;
    VaultResult<VaultUsage> usage() const;

    // Opens a service item with the space key (which opens its item key) or
    // with the item key itself. Anything missing, of another form or not
    // opening is `damaged`.
    static VaultResult<VaultEntry> unlock(const nlohmann::json& item, const std::optional<QByteArray>& spaceKey,
                                          const std::optional<QByteArray>& itemKey = std::nullopt);
    // The entry of an item whose record and key are open.
    static VaultEntry entry(const nlohmann::json& item, const QUuid& id, const VaultRecord& record, const QByteArray& key);
    // A service time ("2025-03-04T10:20:30.456Z"); anything else is now.
    static QDateTime date(const nlohmann::json& value);

    // The labels that bind a sealed record and a sealed item key to their item.
    static QString recordLabel(const QUuid& id);
    static QString keyLabel(const QUuid& id);

private:
    VaultDone simple(const char* action, const VaultEntry& entry) const;
    VaultResult<VaultEntry> putAndCommit(const QString& locked, nlohmann::json item, const QUuid& id,
                                         const std::optional<QString>& sha256, const VaultCrypto::Progress& progress) const;

    QString space_;
    QByteArray key_;
    std::shared_ptr<const VaultAPI> api_;
};
