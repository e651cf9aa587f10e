#pragma once

#include "cloud/RemoteEntry.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

// One remote file or folder in the drive browser's outline. A folder's
// children are absent until its listing arrives; a node owns its children.
struct DriveNode {
    DriveNode(RemoteEntry entry, QString url, DriveNode* parent = nullptr);

    RemoteEntry entry;
    // The mirror path below the account's root; empty when the remote name is
    // not one safe path component (or a folder above it was not), so the node
    // can be neither opened nor tidied.
    QString url;
    DriveNode* parent = nullptr;
    std::optional<std::vector<std::unique_ptr<DriveNode>>> children;
    bool loading = false;
    std::optional<QString> problem; // the last failed listing's words

    bool isFolder() const { return entry.isFolder; }
    bool isUnsafe() const { return url.isEmpty(); }
    bool canOpen() const { return entry.isFolder && !url.isEmpty(); }
    int row() const;

    // Hidden entries dropped; folders first, then names as the file manager
    // orders them (numbers by value, case ignored); equal names keep the
    // provider's order.
    static std::vector<RemoteEntry> ordered(std::vector<RemoteEntry> entries);
    // The mirror path of a child named `name` of `folder`; empty when either is unusable.
    static QString childURL(const QString& folder, const QString& name);
};
