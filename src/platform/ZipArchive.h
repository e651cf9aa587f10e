#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Zip archives through libzip: reading members with a byte cap (a crafted
// archive can inflate to gigabytes) and writing small archives.
namespace ZipArchive {

// Member names in the order the archive lists them; empty for no archive.
QStringList names(const QString& path);

// The bytes of the members whose names pass `wanted`, in archive order, joined,
// stopping as soon as `cap` bytes are read. Empty for no archive.
QByteArray read(const QString& path, const std::function<bool(const QString&)>& wanted, qint64 cap);

// Writes a new archive with these members (a name ending in "/" is a folder);
// replaces the file only when the whole archive was written. Every member is
// stamped with `memberTime` when given (the same contents then give the same
// bytes), else with the time of writing.
bool write(const QString& path, const QList<QPair<QString, QByteArray>>& members, const std::optional<QDateTime>& memberTime = std::nullopt);

} // namespace ZipArchive
