#pragma once

#include "sync/SyncTransport.h"

class VaultAPI;

// The transport over the secure-records service: the actions "items" and
// "put". A 409 answer becomes SyncError::conflict; the service's other errors
// are thrown as they are (VaultError). A listing that gives the service's
// time without an array of items is thrown as damaged, so the cursor never
// moves past rows that were not seen.
class VaultSyncTransport : public SyncTransport {
public:
    // The client must outlive the transport.
    explicit VaultSyncTransport(const VaultAPI& api);
    Listing items(const std::optional<QString>& cursor) override;
    nlohmann::json put(const nlohmann::json& item) override;

private:
    const VaultAPI& api_;
};
