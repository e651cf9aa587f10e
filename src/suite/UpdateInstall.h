#pragma once

#include "suite/VarnokUpdate.h"

#include <QString>
#include <QStringList>
#include <optional>

// Replacing the installed program with the one a signed feed names. Only an
// install folder that belongs to this program alone is ever replaced: one
// holding the list of files the program's archive writes. The new copy is
// downloaded and checked beside it, then the two folders trade names in one
// step, so whatever stops the program leaves one whole copy in place.
namespace UpdateInstall {

// The list, one path a line relative to the install folder, that marks a
// folder as this program's own.
inline const QString listName = QStringLiteral("varnok-dossa.files");
// The program a relaunch starts, in the install folder.
inline const QString programName = QStringLiteral("varnok-dossa");

// Where the running copy lives decides who updates it.
enum class Place {
    own,            // a folder of the program's own: it updates itself
    packageManager, // the system's package manager updates it
    notOurs,        // a build tree, a shared folder: nobody here does
};
// `dpkgLists` is the folder of the package manager's file lists.
Place placeOf(const QString& installFolder, const QString& dpkgLists = QStringLiteral("/var/lib/dpkg/info"));

struct Setup {
    QString installFolder;
    QString identifier; // the program's identifier the maker signs with
    QString makerKey;   // Base64 of the maker's Ed25519 public key
    qint64 largestDownload = qint64(1) << 30;
    qint64 largestUnpacked = qint64(4) << 30;
};

struct Outcome {
    std::optional<VarnokUpdate::Failure> failure; // none: installed
    QString reason;                               // the system's words, for a failure to replace
    QString program;                              // what to start: the install folder's program
    explicit operator bool() const { return !failure; }
};

// Downloads, checks, unpacks and swaps in the feed's update. Blocks: call it
// on a worker thread. On a failure the install is as it was and nothing of
// the attempt is left.
Outcome run(const VarnokUpdate::Feed& feed, const Setup& setup);

// Work folders that a killed update left beside the install folder.
void removeLeftovers(const QString& installFolder);

// The files the list in `folder` names; none without a readable list.
std::optional<QStringList> listedFiles(const QString& folder);

} // namespace UpdateInstall
