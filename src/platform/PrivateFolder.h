#pragma once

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

} // namespace PrivateFolder
