#pragma once

#include <QString>
#include <optional>

// The maker's programs installed here, found by the desktop entry named after
// their identifier ("<identifier>.desktop") in the XDG applications folders.
namespace SiblingApps {

struct Installed {
    QString desktopFile;
    QString icon; // the entry's Icon key: a theme name or a path; may be empty
};

std::optional<Installed> find(const QString& bundleID);

} // namespace SiblingApps
