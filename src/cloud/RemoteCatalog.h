#pragma once

#include "cloud/RemoteAccounts.h"
#include "cloud/RemoteEntry.h"
#include "core/DariVado.h"

#include <QImage>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

// What the local-looking paths below a linked account's mirror root stand for,
// so the planner, the mover, the thumbnails and the main window can work on a
// drive folder as on a local one. A mirror path is a name only: nothing is
// ever made on disk below "Cloud accounts".
//
// Two maps live for the whole process, keyed by the cleaned path: the entry of
// every remote file a scan met (with its account), and the remote id of every
// folder. One lock guards both, held only around map work, never around a
// provider call. Every call may come from any thread; provider calls block.
namespace RemoteCatalog {

// Why an entry of a listing is not among its files.
enum class Skip { hidden, folder, locked };

struct Listing {
    std::vector<DariVado> items; // files, in name order
    std::vector<std::pair<QString, Skip>> skipped;
};

// Lists one level of a remote folder (none: the account's root) in name order
// (numbers by value, case ignored), recording its files and folders. A name
// that is no single safe path component is skipped as locked and recorded
// nowhere. Throws CloudError: the provider's, or that the folder is unknown.
Listing scan(const RemoteAccount& account, const std::optional<QString>& folder = std::nullopt);

std::optional<RemoteEntry> entry(const QString& path);
// The account id an entry was recorded with.
std::optional<QString> accountOf(const QString& path);
// Records a file; ignored unless the path lies under that account's root.
void set(const RemoteEntry& entry, const QString& accountID, const QString& path);
void forget(const QString& path);
// Records a folder's remote id; ignored outside every linked account's root.
void setFolder(const QString& id, const QString& path);
// The account root's id from its client; any other folder's from the map.
std::optional<QString> folderID(const QString& path, const RemoteAccount& account);

// From the MIME type for Google's documents, else from the name's extension,
// else an image when the MIME type says so.
DariVado::Kind kind(const RemoteEntry& entry, const QString& path);

// A preview at most `maxPixels` on its longer side, from the "Cloud previews"
// cache or, once, from the provider. None on any failure; never throws.
std::optional<QImage> preview(const QString& path, int maxPixels);
// "<support folder>/Cloud previews"
QString previewFolder();
// The cache file name of an entry's preview: its hash, else "<id>-<seconds
// of modified>", with "/" and ":" as "_".
QString previewName(const RemoteEntry& entry);

} // namespace RemoteCatalog
