#pragma once

#include "cloud/CloudService.h"

#include <QString>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

class TokenClient;

// The client of a linked Microsoft account: Microsoft Graph, version 1.0, on
// the signed-in user's own drive ("config.microsoftAPIURL" + "/v1.0/me/drive"),
// every request but thumbnails through the account's token client. Its one
// piece of state is the drive root's id once known, under a lock of its own.
class OneDrive : public CloudService {
public:
    explicit OneDrive(std::shared_ptr<TokenClient> client);

    // The root item's id, asked once it is known; "root" while asking fails.
    QString rootID() override;
    std::vector<RemoteEntry> list(const QString& folderID) override;
    std::optional<QByteArray> preview(const RemoteEntry& entry) override;
    RemoteEntry makeFolder(const QString& name, const QString& parentID) override;
    QString move(const QString& itemID, const QString& fromID, const QString& toID, const QString& name) override;
    bool removeIfEmpty(const QString& folderID) override;
    QString download(const RemoteEntry& entry, const QString& folder) override;

    // A drive item as an entry; none without a text id or name.
    static std::optional<RemoteEntry> entry(const nlohmann::json& item, const QString& parent);

private:
    QString api() const;
    QString providerName() const;

    std::shared_ptr<TokenClient> client_;
    std::mutex rootLock_;
    std::optional<QString> root_;
};
