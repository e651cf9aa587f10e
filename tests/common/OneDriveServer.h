#pragma once

#include "ProviderServer.h"

// Microsoft Graph, version 1.0, on "/v1.0/me/drive": the root item's id,
// children pages of `pageSize` with "@odata.nextLink", folders made by POST
// and items moved or renamed by PATCH (both refusing a name already used
// with 409), DELETE, content ("/content") and thumbnail links that need no
// token ("/thumbnail/<id>"). Items at the top have the parent "root"; the
// root item's id names the same folder.
class OneDriveServer : public ProviderServer {
public:
    OneDriveServer();

    QString rootItemID = QStringLiteral("ROOT-ITEM-1");

    // The drive item of one item as Graph writes it.
    nlohmann::json driveItem(const ServedItem& item) const;

protected:
    Response answer(const Request& request) override;

private:
    QString folderOf(const QString& id) const;
    bool nameTaken(const QString& folder, const QString& name, const QString& except = {}) const;
    int made_ = 0;
};
