#pragma once

#include "securerecords/VaultCrypto.h"
#include "securerecords/VaultEntry.h"
#include "securerecords/VaultError.h"

#include <QString>
#include <QUuid>
#include <optional>

class VaultAPI;

// The file side of the secure-records link: the private scratch folder the
// locked copies and downloads pass through, and the restore of a stored file
// into a folder of the person's. Every call blocks on the disk or the
// network, so it runs on a worker.
namespace VaultFiles {

// `name` inside the private scratch folder (mode 0700, under the cache
// folder); none when that folder cannot be made safely.
std::optional<QString> scratchPath(const QString& name);
QString upperUuid(const QUuid& id);
QString lowerUuid(const QUuid& id);

// Downloads the entry's locked file, unlocks it, checks its size and moves it
// into `folder` under a free name, never over another file. Gives the
// restored file's path; nothing is left behind when it fails.
VaultResult<QString> restore(const VaultEntry& entry, const VaultAPI& api, const QString& folder,
                             const VaultCrypto::Progress& progress = {});

// A stored name made safe to create: "/" and ":" become "-", control
// characters go, blanks around it are trimmed, and a name that is then empty
// or begins with "." is prefixed with "Restored file".
QString safeName(const QString& name);
// The path of `name` in `folder`, or of "name 2.ext", "name 3.ext"… when an
// entry of the folder already has it, compared without regard to case.
QString freeName(const QString& name, const QString& folder);

} // namespace VaultFiles
