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

} // namespace PrivateFolder
