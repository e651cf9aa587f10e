#pragma once

#include "core/DariVado.h"

#include <QString>
#include <QUuid>
#include <vector>

// A set of exact copies, or of pictures that look the same, with the copy to keep.
struct DuplicateGroup {
    enum class Kind { exact, lookAlike };

    DuplicateGroup(Kind kind, std::vector<QUuid> itemIDs, QUuid keep)
        : kind(kind), itemIDs(std::move(itemIDs)), keep(keep) {}

    QUuid id = QUuid::createUuid();
    Kind kind;
    std::vector<QUuid> itemIDs; // every member, the keeper among them
    QUuid keep;

    // The members other than the keeper: the copies to move away.
    std::vector<QUuid> extras() const;
};

// Finds copies among the files of a run from what reading stored in the
// records (content digest and difference hash); reads nothing from disk.
namespace Duplicates {

// The most differing bits (of 64) at which two pictures still look alike.
inline constexpr int lookAlikeDistance = 6;

// Exact groups (same size and digest) and look-alike pictures, largest first.
std::vector<DuplicateGroup> find(const std::vector<DariVado>& files);
// The member to keep: of equal sizes a name that does not look like a copy,
// then the oldest; of different sizes the biggest.
const DariVado& suggestedKeep(const std::vector<const DariVado*>& members);
// "photo(1)", "Notes copy", "Notes copy 3", "Invoice 2024".
bool looksLikeACopy(const QString& name);

} // namespace Duplicates
