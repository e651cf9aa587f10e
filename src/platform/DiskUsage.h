#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <optional>

// Space on disk, and deleting for good, without ever following a symbolic
// link: a link counts and goes as itself, never as what it points to.
namespace DiskUsage {

// The blocks the entry itself takes (st_blocks × 512); 0 when it cannot be read.
qint64 allocated(const QString& path);
// The entry's own modification time; none when it cannot be read.
std::optional<QDateTime> modified(const QString& path);
// Everything below a folder, to any depth, hidden entries included; the
// folder's own entry is not counted. 0 when the walk cannot start.
qint64 below(const QString& folder);
// Deletes a file, a link or a whole folder tree. True when nothing is left.
bool removeAll(const QString& path);

} // namespace DiskUsage
