#pragma once

#include "moves/Batch.h"
#include "moves/Journal.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

// Looks into the Trash of the home volume (the freedesktop.org Trash:
// <data home>/Trash/files with a "<name>.trashinfo" for each item in
// <data home>/Trash/info) and frees space from it: safely, by moving items
// into a dated holding folder as one undoable batch kept for seven days, or
// for good. Held copies whose days are over are deleted at launch.
// Everything here may run off the main thread; sizes are space on disk, and
// nothing ever follows a symbolic link.
namespace TrashReader {

struct Item {
    QString url; // the entry directly inside the Trash's files folder
    qint64 bytes = 0;
    std::optional<QDateTime> deleted; // when it was put into the Trash

    QString id() const { return url; }
    QString name() const;
    bool operator==(const Item&) const = default;
};

enum class Problem { notAllowed };

inline constexpr qint64 bigAbove = 100000000;
inline constexpr double oldAfterDays = 30.0;
inline constexpr double keepDays = 7.0;

// The user's Trash's files folder.
QString folder();
// "Recently emptied" in the support folder.
QString safetyFolder(const SupportFolder& support);
// The ".trashinfo" that describes an entry of the Trash's files folder.
QString infoFile(const QString& item);

// Largest first; none when the folder cannot be listed (Problem::notAllowed).
std::optional<std::vector<Item>> items(const QString& trash = folder());
qint64 size(const QString& path, bool isFolder);
// The three groups the Trash is shown in, in the order they are shown.
enum class Group { big, aWhile, everythingElse };
inline constexpr Group allGroups[] = {Group::big, Group::aWhile, Group::everythingElse};
Group groupOf(const Item& item, const QDateTime& now);
// "Big", "In the Trash a while" or "Everything else", in the interface language.
QString title(Group group);
QString group(const Item& item, const QDateTime& now);

// Moves the items and their .trashinfo files into a holding folder named
// after `now` in the journal's support folder, as one journaled batch kept
// until `now` + 7 days.
Batch emptySafely(const Journal& journal, const std::vector<Item>& items, const QString& trash = folder(), const QDateTime& now = QDateTime::currentDateTimeUtc());
// Deletes the items for good; the bytes deleted.
qint64 empty(const std::vector<Item>& items, const QString& trash = folder());
// Deletes the held copies of every emptying whose days are over and adds
// the bytes to the savings. A batch counts as purged only once every held
// copy is gone; what could not be deleted is tried again next time.
qint64 purgeExpired(const Journal& journal, const QDateTime& now = QDateTime::currentDateTimeUtc());

} // namespace TrashReader
