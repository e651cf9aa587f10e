/*
 * Groups files in two passes: by size and digest through a hash index, then by comparing picture
 * hashes pair by pair among the files the first pass left over. Both passes hand their members to
 * suggestedKeep() for the keeper and store ids, so the groups do not depend on the records staying
 * in memory.
 */
#include "planning/Duplicates.h"

#include "reading/Analyzer.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

std::vector<QUuid> DuplicateGroup::extras() const
{
    std::vector<QUuid> out;
    for (const QUuid& member : itemIDs)
        if (member != keep)
            out.push_back(member);
    return out;
}

namespace Duplicates {

bool looksLikeACopy(const QString& name)
{
    // Expects a name without its extension, since the pattern is tied to the end: "photo(1).jpg"
    // does not match. A bare number needs a space before it, so "Scan 3" matches and "Scan3" does
    // not.
    static const QRegularExpression copyEnding(QStringLiteral("(\\(\\d+\\)| copy( \\d+)?| \\d+)$"),
                                               QRegularExpression::CaseInsensitiveOption |
                                                   QRegularExpression::UseUnicodePropertiesOption);
    return copyEnding.match(name).hasMatch();
}

// `members` must not be empty, and the reference returned points at one of the caller's records.
const DariVado& suggestedKeep(const std::vector<const DariVado*>& members)
{
    const qint64 size = members.front()->size;
    const bool sameSize = std::all_of(members.begin(), members.end(), [&](const DariVado* m) { return m->size == size; });
    if (!sameSize) {
        const DariVado* biggest = members.front();
        for (const DariVado* member : members)
            if (member->size > biggest->size)
                biggest = member;
        return *biggest;
    }
    // An absent creation date counts as the far future.
    const auto earlier = [](const DariVado& a, const DariVado& b) {
        // Of two undated files neither is earlier, so the current candidate stays.
        return a.created && (!b.created || *a.created < *b.created);
    };
    const DariVado* candidate = members.front();
    bool candidateIsCopy = looksLikeACopy(candidate->stem());
    for (size_t i = 1; i < members.size(); ++i) {
        const DariVado* member = members[i];
        const bool isCopy = looksLikeACopy(member->stem());
        // Names decide first, and dates decide between two names of the same sort. With "Notes
        // copy" from 2020 and "Notes" from 2023, the second wins although it is newer.
        if (isCopy == candidateIsCopy ? earlier(*member, *candidate) : !isCopy) {
            candidate = member;
            candidateIsCopy = isCopy;
        }
    }
    return *candidate;
}

std::vector<DuplicateGroup> find(const std::vector<DariVado>& files)
{
    std::vector<DuplicateGroup> groups;
    const auto makeGroup = [&](DuplicateGroup::Kind kind, const std::vector<const DariVado*>& members) {
        std::vector<QUuid> ids;
        for (const DariVado* member : members)
            ids.push_back(member->id);
        groups.emplace_back(kind, std::move(ids), suggestedKeep(members).id);
    };

    // Exact copies: same size and same digest. A file whose digest is unknown
    // (its reading failed) is never taken for a copy.
    std::vector<std::vector<const DariVado*>> byContent;
    QHash<QString, size_t> contentIndex;
    for (const DariVado& file : files) {
        // Empty files all share one digest, so without the size test unrelated ones would form a
        // group.
        if (!file.findings().sha256 || file.findings().sha256->isEmpty() || file.size <= 0)
            continue;
        const QString key = QString::number(file.size) + QLatin1Char('-') + *file.findings().sha256;
        auto found = contentIndex.constFind(key);
        if (found == contentIndex.constEnd()) {
            // Stores a position rather than a pointer, because byContent moves its elements as it
            // grows.
            found = contentIndex.insert(key, byContent.size());
            byContent.emplace_back();
        }
        byContent[*found].push_back(&file);
    }
    QSet<QUuid> taken;
    for (const auto& members : byContent) {
        if (members.size() < 2)
            continue;
        for (const DariVado* member : members)
            taken.insert(member->id);
        makeGroup(DuplicateGroup::Kind::exact, members);
    }

    // Look-alike pictures, each group built around its first member.
    std::vector<const DariVado*> pictures;
    for (const DariVado& file : files)
        if (DariVado::isPicture(file.kind) && file.kind != DariVado::Kind::screenshot && file.findings().dHash &&
            !taken.contains(file.id))
            pictures.push_back(&file);
    std::vector<bool> claimed(pictures.size(), false);
    // Distance is measured from the first member alone. If b is 5 bits from a, and c is 5 from b
    // but 10 from a, the group is a and b, and c is left to start its own.
    for (size_t a = 0; a < pictures.size(); ++a) {
        if (claimed[a])
            continue;
        std::vector<const DariVado*> members {pictures[a]};
        for (size_t b = a + 1; b < pictures.size(); ++b)
            if (!claimed[b] && Analyzer::distance(*pictures[a]->findings().dHash, *pictures[b]->findings().dHash) <= lookAlikeDistance) {
                claimed[b] = true;
                members.push_back(pictures[b]);
            }
        if (members.size() < 2)
            continue;
        claimed[a] = true;
        makeGroup(DuplicateGroup::Kind::lookAlike, members);
    }

    // Stable, so among groups of equal count the exact ones stay ahead of the look-alikes.
    std::stable_sort(groups.begin(), groups.end(), [](const DuplicateGroup& a, const DuplicateGroup& b) {
        return a.itemIDs.size() > b.itemIDs.size();
    });
    return groups;
}

} // namespace Duplicates
