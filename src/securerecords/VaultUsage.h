#pragma once

#include <QMap>
#include <QString>
#include <nlohmann/json.hpp>

// The plan and the usage figures of the person's secure-records space.
struct VaultUsage {
    QString plan = QStringLiteral("free");
    QString planName = QStringLiteral("Varnok Cofra Free");
    qint64 quota = 0; // bytes allowed
    qint64 used = 0;  // bytes used
    qint64 records = 0;
    qint64 files = 0;
    qint64 trashed = 0;
    QMap<QString, qint64> byApp; // per app tag, as the service gives it
    qint64 macTrash = 0;         // bytes taken by the computer's trash
    bool macTrashUnlimited = false;
    qint64 macTrashDays = 90;

    // The figures of the service's "usage" object; every key has a default,
    // so any object gives a value.
    static VaultUsage fromJson(const nlohmann::json& usage);
    static VaultUsage make(qint64 quota, qint64 used, const QString& plan = QStringLiteral("free"),
                           const QString& planName = QStringLiteral("Varnok Cofra Free"), qint64 macTrash = 0,
                           bool macTrashUnlimited = false);

    // The share used, 0 to 1 (0 without a quota).
    double fraction() const;
    // Bytes left, never below 0.
    qint64 free() const;

    bool operator==(const VaultUsage&) const = default;
};
