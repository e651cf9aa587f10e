#pragma once

#include <QString>
#include <optional>

// Per-file metadata that desktop file managers keep beside the file system
// (GIO's "metadata::" attributes, stored by GNOME's metadata service). Where
// no such store runs, nothing can be read or written.
namespace FileMetadata {

// Whether metadata can be written for files in `folder`.
bool isAvailable(const QString& folder);
// `key` without the "metadata::" namespace, e.g. "nautilus-icon-position".
std::optional<QString> string(const QString& path, const QString& key);
bool setString(const QString& path, const QString& key, const QString& value);

// Keeps metadata in this process's memory instead (tests, demo runs); false
// goes back to the file manager's store.
void useMemoryStore(bool on);

} // namespace FileMetadata
