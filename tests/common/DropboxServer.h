#pragma once

#include "ProviderServer.h"

#include <QHash>

// The Dropbox API, version 2, on "/2/…": "files/list_folder" and
// "files/list_folder/continue" with "has_more" and "cursor", folders made
// and items moved (a name already used gives 409), deleted, and the content
// calls "files/download", "files/get_thumbnail_v2" and "files/get_preview",
// whose argument comes in "Dropbox-API-Arg". Items are addressed by their
// display path: an item's id is its path, its parent the folder's path ("" at
// the top); a move renames everything below a folder too.
class DropboxServer : public ProviderServer {
public:
    DropboxServer();

    // The metadata of one item as Dropbox writes it.
    nlohmann::json metadata(const ServedItem& item) const;
    // The argument of the last content call, as received.
    QByteArray lastArgument;

protected:
    Response answer(const Request& request) override;

private:
    Response listPage(const QString& folder, int offset);
    ServedItem* findPath(const QString& path);
    QHash<QString, std::pair<QString, int>> cursors_;
};
