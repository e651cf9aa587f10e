#pragma once

#include "ProviderServer.h"

// Google Drive, version 3, on "/drive/v3/files": file lists by the "q" query
// with "nextPageToken", folders made by POST, renames, moves and trashing by
// PATCH, content ("?alt=media"), PDF exports ("/export") and thumbnails
// ("/thumbnail/<id>=s<size>").
class GoogleDriveServer : public ProviderServer {
public:
    GoogleDriveServer();

    // The resource of one item as Drive writes it.
    nlohmann::json resource(const ServedItem& item) const;

protected:
    Response answer(const Request& request) override;

private:
    Response list(const Request& request);
    Response change(const QString& id, const Request& request);
    int made_ = 0;
};
