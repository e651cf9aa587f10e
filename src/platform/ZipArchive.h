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

// A member with the Unix mode it is stored with (the file type bits say what
// it is: 0100644 a file, 0120777 a link whose bytes are its target).
struct Member {
    QString name;
    QByteArray bytes;
    quint32 mode = 0100644;
};
bool writeWithModes(const QString& path, const QList<Member>& members);

// Unpacking into a folder of our own. Only regular files and folders are
// taken, at names inside the folder; files become 0755 when any execute bit
// is set, else 0644, folders 0755. Any other member refuses the whole archive
// before anything is written.
struct Unpacked {
    enum class Outcome { unpacked, refused, unwritable };
    Outcome outcome = Outcome::refused;
    QString reason; // why it was refused, or the system's words for a write failure
    explicit operator bool() const { return outcome == Outcome::unpacked; }
};
// `folder` exists and is empty; at most `largest` bytes are written in all
// (more refuses the archive). What was written before a failure stays for the
// caller to remove.
Unpacked unpack(const QString& archive, const QString& folder, qint64 largest);

} // namespace ZipArchive
