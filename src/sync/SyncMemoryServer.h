#pragma once

#include "sync/SyncStamped.h"
#include "sync/SyncTransport.h"

#include <QString>
#include <functional>
#include <limits>
#include <map>
#include <mutex>

// A whole records service in memory with the service's answers: versions
// that must match, 409-style conflicts when stale, 400 "Bad request." for a
// malformed item, "updated" times that always rise. For running the engine
// without a network. Listing and putting are serialised.
class SyncMemoryServer : public SyncTransport {
public:
    explicit SyncMemoryServer(std::function<SyncStamp()> now = {});

    std::function<SyncStamp()> now;
    std::map<QString, nlohmann::json> rows; // by item id; read it only while no request runs
    int conflictsToForce = 0;               // while above 0, each put is refused as a conflict
    int puts = 0;
    int pulls = 0;

    Listing items(const std::optional<QString>& cursor) override;
    nlohmann::json put(const nlohmann::json& item) override;

    // The row of a document, by its fixed id.
    std::optional<nlohmann::json> row(const QString& space, const QString& doc) const;

    static constexpr qsizetype maxData = 98304;

private:
    std::mutex mutex_;
    qint64 lastUpdated_ = std::numeric_limits<qint64>::min() / 2; // milliseconds
};
