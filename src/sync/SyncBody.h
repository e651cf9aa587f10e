#pragma once

#include "sync/SyncStamped.h"

#include <QString>
#include <QStringList>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

// The body of one synced document, in one of seven shapes. Only the fields of
// its kind are used. Its JSON is a stored file format and what travels, so
// every computer writes and reads it alike. A plain value, safe on any thread.
struct SyncBody {
    enum class Kind { settings, list, ordered, set, appendOnly, counters, blob };

    Kind kind = Kind::list;
    std::map<QString, SyncStamped> settings;   // settings
    std::map<QString, SyncItem> list;          // list: removed keys stay as tombstones
    SyncStamped value;                         // ordered, blob
    std::map<QString, SyncStamp> set;          // set: each member with its time
    std::map<QString, SyncStamped> items;      // appendOnly
    qint64 cap = 0;                            // appendOnly: at most this many entries kept
    std::map<QString, qint64> counters;        // counters

    static QString rawValue(Kind kind);
    static std::optional<Kind> kindFromRaw(const QString& raw);

    // A settings body whose every value carries one stamp and device.
    static SyncBody settingsOf(const std::map<QString, SyncJSON>& values, SyncStamp stamp, const QString& device);

    // Live list items; entries of the other kinds (see the kinds' table).
    qint64 count() const;
    // The sum of the counters, held at the 64-bit limits; 0 for other kinds.
    qint64 total() const;
    // The values of live list items and of append-only entries.
    std::map<QString, SyncJSON> itemValues() const;
    // Every text the body carries: its keys in code-point order, then its values' texts.
    QStringList strings() const;

    // No time more than `allowance` seconds past `now`: stamps beyond it
    // become `now`, a set member's time becomes the limit itself.
    SyncBody clamped(SyncStamp now, double allowance = 600) const;
    // An append-only body trimmed to its newest `cap` entries (equal stamps:
    // the greater key first); any other body as it is.
    SyncBody capped() const;

    // None when the kind is unknown, its payload missing or of another
    // shape, or an append-only cap is negative.
    static std::optional<SyncBody> fromJson(const nlohmann::json& json);
    nlohmann::json toJson() const;

    bool operator==(const SyncBody& other) const;
};
