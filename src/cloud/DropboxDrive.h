#pragma once

#include "cloud/CloudService.h"

#include <QString>
#include <memory>
#include <nlohmann/json.hpp>

class TokenClient;

// The client of a linked Dropbox account: the Dropbox API, version 2 (calls
// with JSON bodies on "config.dropboxAPIURL", content calls on
// "config.dropboxContentURL" whose argument travels in "Dropbox-API-Arg"),
// every request through the account's token client. Items are addressed by
// their display path; the top folder is "". Holds no state of its own.
class DropboxDrive : public CloudService {
public:
    explicit DropboxDrive(std::shared_ptr<TokenClient> client);

    QString rootID() override { return {}; }
    std::vector<RemoteEntry> list(const QString& folderID) override;
    std::optional<QByteArray> preview(const RemoteEntry& entry) override;
    RemoteEntry makeFolder(const QString& name, const QString& parentID) override;
    QString move(const QString& itemID, const QString& fromID, const QString& toID, const QString& name) override;
    bool removeIfEmpty(const QString& folderID) override;
    QString download(const RemoteEntry& entry, const QString& folder) override;

    // A metadata object as an entry; none without a text "path_display" or
    // "name". `web` is the Dropbox web site the links point at.
    static std::optional<RemoteEntry> entry(const nlohmann::json& metadata, const QString& parent, const QString& web);

private:
    nlohmann::json call(const QString& endpoint, const nlohmann::json& argument);
    QByteArray content(const QString& endpoint, const nlohmann::json& argument, qint64 largest);
    QString providerName() const;
    QString web() const;

    std::shared_ptr<TokenClient> client_;
};
