#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

// One coloured part of a storage bar. Sizes are allocated bytes (the space on
// disk); an absent size means the part could not be read, never 0.
struct StorageSegment {
    QString id;   // a category id, "other", "system", "used", a folder's path or a cloud row id
    QString name; // label of legends and tooltips
    std::optional<qint64> bytes;
    std::optional<QString> path; // what a click shows in the file manager
    int slot = 0;                // colour slot, 0 to 9
    bool hatch = false;          // drawn striped
    std::optional<QString> note;

    bool operator==(const StorageSegment&) const = default;
};

// One bar: this computer, another mounted volume or a linked cloud drive.
struct StoragePlace {
    enum class Kind { mac, volume, drive };

    QString id; // "mac", "volume:<path>" or "drive:<account id>"
    Kind kind = Kind::mac;
    QString name;
    std::optional<QString> detail;
    std::optional<qint64> total; // absent when the service reports no capacity
    qint64 used = 0;
    std::vector<StorageSegment> segments;
    std::optional<QString> note;
    bool unlimited = false;

    // total − used, at least 0; absent without a total.
    std::optional<qint64> free() const;

    bool operator==(const StoragePlace&) const = default;
};

// The records' JSON: keys named like the fields, absent optionals left out.
// Readers give none for an object missing a required key or with a key of
// the wrong kind.
namespace StorageRecords {

nlohmann::json toJson(const StorageSegment& segment);
nlohmann::json toJson(const StoragePlace& place);
std::optional<StorageSegment> segmentFrom(const nlohmann::json& object);
std::optional<StoragePlace> placeFrom(const nlohmann::json& object);

QString kindText(StoragePlace::Kind kind);
std::optional<StoragePlace::Kind> kindFrom(const QString& text);

} // namespace StorageRecords
