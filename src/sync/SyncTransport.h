#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

// What one sync cycle did: documents pulled, sent and changed here.
struct SyncOutcome {
    int pulled = 0;
    int pushed = 0;
    int applied = 0;
    bool operator==(const SyncOutcome&) const = default;
};

// The engine's link to the records service. Items are the service's maps;
// times inside them are ISO texts. Calls block their thread; errors are
// thrown: SyncError::conflict when a put meets a newer version, the
// service's own error otherwise.
class SyncTransport {
public:
    struct Listing {
        std::vector<nlohmann::json> items; // objects only
        // The service's time: the next cursor. None when the service gave none.
        std::optional<QString> now;
    };

    virtual ~SyncTransport() = default;
    // The items changed since `cursor`, or all of them without one.
    virtual Listing items(const std::optional<QString>& cursor) = 0;
    // Sends one item; gives the service's answer (an empty object when it says nothing).
    virtual nlohmann::json put(const nlohmann::json& item) = 0;
};

// Where the engine's own small state outlives a cycle: the cursor, and each
// document's version and last sent fingerprint.
class SyncStateStore {
public:
    virtual ~SyncStateStore() = default;
    virtual std::optional<QString> string(const QString& key) const = 0;
    // Stores the value, or removes the key when there is none.
    virtual void set(const std::optional<QString>& value, const QString& key) = 0;
};
