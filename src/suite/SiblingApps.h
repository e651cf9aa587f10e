#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The maker's programs installed here, found by the desktop entry named after
// their identifier ("<identifier>.desktop") in the XDG applications folders.
namespace SiblingApps {

struct Installed {
    QString desktopFile;
    QString icon; // the entry's Icon key: a theme name or a path; may be empty
    // The program the entry's Exec key starts, found on the PATH when it is
    // not a full path; empty when there is none.
    QString executable;
};

std::optional<Installed> find(const QString& bundleID);

// Starts `executable` with `arguments` as they are, never through a shell.
bool launch(const QString& executable, const QStringList& arguments);

} // namespace SiblingApps
