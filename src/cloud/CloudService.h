#pragma once

#include "cloud/RemoteEntry.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// What every provider's client offers, so the catalog, the remote mover and
// the drive browser never know which provider they use. One client per
// linked account, shared by every caller; every operation blocks its thread
// until the provider answers and throws CloudError, and is called from
// background threads only.
class CloudService {
public:
    virtual ~CloudService() = default;

    // The longest preview answer taken: a hostile or broken one must not fill memory.
    static constexpr qint64 largestPreview = 20'000'000;

    // The drive's top folder: "root" for Google Drive, the root item's id for
    // OneDrive, "" for Dropbox.
    virtual QString rootID() = 0;
    // Every child of the folder, all pages joined, each with `parent` = folderID.
    virtual std::vector<RemoteEntry> list(const QString& folderID) = 0;
    // The provider's preview image of the file; none when there is none or the
    // request failed. Never throws.
    virtual std::optional<QByteArray> preview(const RemoteEntry& entry) = 0;
    // Makes one folder; its entry's `parent` is `parentID`.
    virtual RemoteEntry makeFolder(const QString& name, const QString& parentID) = 0;
    // Puts the item into the target folder under `name` (the same folder: a
    // rename). The item's id afterwards.
    virtual QString move(const QString& itemID, const QString& fromID, const QString& toID, const QString& name) = 0;
    // True when it was removed, false when it has children.
    virtual bool removeIfEmpty(const QString& folderID) = 0;
    // Checks, fetches and writes a copy into `folder`; the written file's path.
    // A client that cannot copy files refuses.
    virtual QString download(const RemoteEntry& entry, const QString& folder);
};
