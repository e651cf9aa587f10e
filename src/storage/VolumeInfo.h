#pragma once

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

// The capacity facts of one mounted volume.
struct VolumeInfo {
    QString path; // where it is mounted
    QString name; // its label, or the last component of its path
    qint64 total = 0;
    qint64 available = 0; // free for an ordinary user
    bool isInternal = false;
    bool isNetwork = false;

    // total − available, at least 0.
    qint64 used() const;

    bool operator==(const VolumeInfo&) const = default;

    // The facts of the volume mounted at (or holding) `path`; none when its
    // space cannot be read or it reports no capacity.
    static std::optional<VolumeInfo> read(const QString& path);
    // The mount paths of the other volumes worth showing: real disks and
    // network shares, one per device, none of the system's own mounts, and
    // neither "/" nor the volume holding `startup`.
    static QStringList others(const QString& startup);
    // Where the volume holding `path` is mounted ("/" when it cannot be told).
    static QString mountPathHolding(const QString& path);

    nlohmann::json toJson() const;
    static std::optional<VolumeInfo> fromJson(const nlohmann::json& object);
};
