#pragma once

#include "securerecords/VaultPerson.h"
#include "securerecords/VaultRecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QUuid>
#include <nlohmann/json.hpp>
#include <optional>

// One opened item of the person's space: the decrypted record with what the
// service keeps beside it, and the item key.
struct VaultEntry {
    QUuid id;
    QString space = QStringLiteral("cofra");
    VaultRecord record;
    qint64 size = 0;                      // as the service counts it
    QString from = QStringLiteral("cofra"); // tag of the app that wrote it
    QDateTime created;
    QDateTime updated;
    std::optional<QDateTime> trashed; // when it went into the service's bin
    qint64 version = 1;
    std::optional<VaultPerson> sharedBy;
    QByteArray key; // the item key, 256 bits

    // The entry of a service item whose record and key were already opened.
    // Keys of another form take their defaults; times that are missing or
    // unreadable are `openedAt`. None without an "id" that is a UUID.
    static std::optional<VaultEntry> fromItem(const nlohmann::json& item, const VaultRecord& record,
                                              const QByteArray& key, const QDateTime& openedAt);

    bool isFile() const { return record.kind == VaultRecord::Kind::file; }
};
