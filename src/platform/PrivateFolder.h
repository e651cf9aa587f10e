#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// Folders only this user can enter, for scratch work and isolated runs: under
// $XDG_RUNTIME_DIR, else under the temporary folder, never a shared name that
// another user could have prepared.
namespace PrivateFolder {

// The private base folder (mode 0700, owned by this user), made if needed.
std::optional<QString> base();

// `name` inside the base folder. With `fresh`, whatever was there is removed
// first. None when no safe place exists.
std::optional<QString> make(const QString& name, bool fresh);

// The private folder for big scratch files (locked copies, downloads), which
// can be gigabytes: "Scratch" under $XDG_CACHE_HOME/Varnok Tresk, mode 0700,
// made if needed. The runtime folder is a small memory file system. None when
// the folder is not a real folder of this user that only it may enter.
std::optional<QString> scratch();

// The folder at `path`, made with mode 0700 if needed, or an existing real
// folder of this user set back to 0700. None for a link, another user's
// folder or one that cannot be made.
std::optional<QString> ensure(const QString& path);

// Removes each entry of the folder last changed before `cutoff` (an entry
// whose time cannot be read counts as old), links included, without
// following them. Failures are skipped.
void removeOlderThan(const QString& folder, const QDateTime& cutoff);

} // namespace PrivateFolder
