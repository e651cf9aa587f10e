#pragma once

#include "sync/SyncJSON.h"

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// A moment of sync: seconds since 2001-01-01 00:00:00 UTC, compared exactly.
using SyncStamp = double;

// A value with the moment it was last set and the device that set it.
struct SyncStamped {
    SyncJSON value;
    SyncStamp stamp = 0;
    QString device;

    // The version that wins between two of one entry: the later stamp, on
    // equal stamps the greater device text, on a complete tie `a`. A total
    // order, so every computer picks the same winner.
    static const SyncStamped& later(const SyncStamped& a, const SyncStamped& b);

    // {"device":…,"stamp":…,"value":…}; none when a key is missing or mistyped.
    static std::optional<SyncStamped> fromJson(const nlohmann::json& json);
    nlohmann::json toJson() const;

    bool operator==(const SyncStamped&) const = default;
};

// A stamped value that can be deleted: a deleted item stays as a tombstone so
// the deletion itself travels.
struct SyncItem {
    std::optional<SyncJSON> value;
    SyncStamp stamp = 0;
    QString device;
    bool deleted = false;

    static SyncItem tombstone(SyncStamp stamp, const QString& device) { return {std::nullopt, stamp, device, true}; }
    // As SyncStamped::later; value and deletion play no part.
    static const SyncItem& later(const SyncItem& a, const SyncItem& b);

    // A missing "value" and a JSON null both read as no value.
    static std::optional<SyncItem> fromJson(const nlohmann::json& json);
    nlohmann::json toJson() const;

    bool operator==(const SyncItem&) const = default;
};

namespace SyncOrder {
// Whether version (stamp a, device a) loses to (stamp b, device b); devices
// compare by code point after canonical composition.
bool losesTo(SyncStamp stampA, const QString& deviceA, SyncStamp stampB, const QString& deviceB);
} // namespace SyncOrder
