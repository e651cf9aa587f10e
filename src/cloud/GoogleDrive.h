#pragma once

#include "cloud/CloudService.h"

#include <QString>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

class TokenClient;

// The client of a linked Google account: the Drive REST API, version 3, on
// its file collection ("config.googleAPIURL" + "/drive/v3/files"), every
// request through the account's token client. Holds no state of its own, so
// one is shared by every thread.
class GoogleDrive : public CloudService {
public:
    explicit GoogleDrive(std::shared_ptr<TokenClient> client);

    // The fields every file request asks for.
    static const QString fields;

    QString rootID() override { return QStringLiteral("root"); }
    std::vector<RemoteEntry> list(const QString& folderID) override;
    std::optional<QByteArray> preview(const RemoteEntry& entry) override;
    RemoteEntry makeFolder(const QString& name, const QString& parentID) override;
    QString move(const QString& itemID, const QString& fromID, const QString& toID, const QString& name) override;
    bool removeIfEmpty(const QString& folderID) override;
    QString download(const RemoteEntry& entry, const QString& folder) override;

    // A file resource as an entry; none without a text id or name, and none
    // for a shortcut.
    static std::optional<RemoteEntry> entry(const nlohmann::json& resource, const QString& parent);
    // Asks for the preview at 1200 pixels: a final "=s<digits>" becomes "=s1200".
    static QString largerThumbnail(const QString& link);

private:
    QString api() const;
    QString providerName() const;
    // Walks the folder's pages in order, handing over each "files" array,
    // until `each` says it has seen enough or no page follows.
    void pages(const QString& folderID, const std::function<bool(const nlohmann::json& files)>& each);

    std::shared_ptr<TokenClient> client_;
};
