#pragma once

#include "cloud/ProviderLogo.h"

#include <QSet>
#include <QString>
#include <optional>
#include <vector>

// The cloud folders that providers' own sync programs keep in the home folder
// (and the places where a Mac keeps them, for homes carried over), so the home
// radar can offer each one to tidy, and the inspector can leave their shared
// areas alone. Reads the file system only.
namespace CloudDrives {

struct Drive {
    QString name;   // "Google Drive", "OneDrive Work", …
    QString url;    // the folder to tidy
    QString symbol; // shown where no logo is drawn
    std::optional<ProviderLogo> logo;

    bool operator==(const Drive&) const = default;
};

// Folder names that mark a shared area of a synced drive (lower case).
const QSet<QString>& sharedNames();

// iCloud Drive, then the file-provider drives in ~/Library/CloudStorage by
// name, then ~/Dropbox, ~/Google Drive and ~/OneDrive unless a drive of that
// name was already found.
std::vector<Drive> find(const QString& home);
std::vector<Drive> find();
// The drive one CloudStorage folder name stands for ("OneDrive-Work" …).
Drive drive(const QString& folderName, const QString& folder);
// Whether the path lies inside ~/Library/Mobile Documents or
// ~/Library/CloudStorage (not the folders themselves); the disk is not read.
bool isInDrive(const QString& path, const QString& home);
bool isInDrive(const QString& path);

} // namespace CloudDrives
