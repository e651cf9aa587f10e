#pragma once

#include "moves/Batch.h"
#include "storage/StoragePlace.h"
#include "sync/SyncJSON.h"
#include "sync/SyncStamped.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

// What one of the person's computers tells the others about itself: its
// name, the folders it watches, how its storage is used and how many files it
// sorted. Travels as one JSON object in the "macs" document under the
// computer's device id. A plain value.
struct MacSummary {
    QString id; // the device id; the key of the summary, not part of its JSON
    QString name;
    SyncStamp updated = distantPast;
    QStringList folders; // home-relative where they lie inside the home folder
    std::optional<qint64> total;
    std::optional<qint64> used;
    std::vector<StorageSegment> segments; // known, positive sizes only
    qint64 sortedWeek = 0;
    qint64 sortedAll = 0;
    std::optional<SyncStamp> lastSort;

    // 0001-01-01: what a summary without a readable "updated" was made at.
    static constexpr SyncStamp distantPast = -63114076800.0;
    // The keys of the JSON form, in this order.
    static const QStringList& keys();

    // A summary received from another computer; none without a non-empty
    // name. Other fields missing or of another type take their defaults.
    static std::optional<MacSummary> fromJson(const QString& id, const SyncJSON& json);
    SyncJSON json(bool withUpdated = true) const;

    // One bar of the Storage window.
    StoragePlace place() const;
    // One status sentence in the interface language.
    QString line() const;

    // One of this computer's own tidies: what the counts are made of.
    struct Tidy {
        SyncStamp date = 0;
        qint64 moved = 0;
    };
    // The journal's batches (newest first) that are this computer's own
    // tidies: neither undone nor on a linked drive's folder.
    static std::vector<Tidy> tidiesOf(const std::vector<Batch>& batches, const std::function<bool(const QString& root)>& isRemote);

    // What this computer's summary is made of, gathered by the caller.
    struct Local {
        std::optional<StoragePlace> savedMac; // this computer in the last saved storage count
        std::vector<Tidy> tidies;             // newest first
        QStringList watched;                  // the watched folders, full paths or "~…"
        QString computerName;                 // empty: none known
        QString home;
    };
    // This computer's summary at `now`. Without a saved count the sizes come
    // from the volume of "/".
    static MacSummary here(const QString& id, SyncStamp now, const Local& local);

    bool operator==(const MacSummary&) const = default;
};
