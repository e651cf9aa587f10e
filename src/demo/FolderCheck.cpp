/*
 * Compares two fingerprints of a folder, maps from path to digest, and words the outcome as lines
 * for a script to read. After a sort or a move of copies the set of digests decides, since paths
 * are expected to change; after an undo, path and digest must both match. The functions keep no
 * state and read no files: the caller supplies both fingerprints.
 */
#include "demo/FolderCheck.h"

#include <algorithm>
#include <set>

namespace {

using FolderCheck::Print;

QString n(qsizetype count) { return QString::number(count); }

// Paths are dropped and equal digests merge, so two copies of one file plus a different file give
// a set of two. Moving or renaming leaves the result unchanged.
std::set<QString> contents(const Print& print)
{
    std::set<QString> digests;
    for (const auto& [path, digest] : print)
        digests.insert(digest);
    return digests;
}

// Tests the end of the path, so both "/.DS_Store" and "/Photos/.DS_Store" are left out.
Print withoutFinderFiles(const Print& print)
{
    Print kept;
    for (const auto& [path, digest] : print)
        if (!path.endsWith(QStringLiteral(".DS_Store")))
            kept.emplace(path, digest);
    return kept;
}

// Sorted by UTF-16 code unit, no locale rules, so the line is the same on
// every machine; at most five are named.
QString firstFive(QStringList paths)
{
    std::sort(paths.begin(), paths.end());
    return paths.mid(0, 5).join(QStringLiteral(", "));
}

} // namespace

namespace FolderCheck {

bool sameContents(const Print& start, const Print& now) { return contents(start) == contents(now); }

QString afterSorting(const Print& start, const Print& now)
{
    return QStringLiteral("after sorting: ") + n(qsizetype(now.size())) + QStringLiteral(" files, all still there: ")
        + (sameContents(start, now) ? QStringLiteral("true") : QStringLiteral("false"));
}

QString afterUndo(const Print& start, const Print& now)
{
    // Compares the whole maps, ".DS_Store" entries included, unlike tryAfterUndo.
    return start == now ? QStringLiteral("DEMO OK: Undo restored every file to its original place")
                        : QStringLiteral("DEMO PROBLEM: the folder differs after Undo");
}

QString duplicatesMoved(const Print& start, const Print& now)
{
    // Paths begin with "/", so the prefix matches the top-level folder alone:
    // "/Work/Duplicates/a.pdf" is not counted.
    const auto copies = std::count_if(now.begin(), now.end(), [](const auto& entry) { return entry.first.startsWith(QStringLiteral("/Duplicates/")); });
    return QStringLiteral("duplicates moved: ") + n(copies) + QStringLiteral(" copies in the Duplicates folder, all files still there: ")
        + (sameContents(start, now) ? QStringLiteral("true") : QStringLiteral("false"));
}

QStringList tryAfterSort(const Print& start, const Print& now)
{
    const std::set<QString> present = contents(now);
    QStringList lost;
    for (const auto& [path, digest] : withoutFinderFiles(start))
        if (!present.count(digest))
            lost << path;
    QString after = QStringLiteral("after: ") + n(qsizetype(now.size())) + QStringLiteral(" files; ");
    if (lost.isEmpty())
        after += QStringLiteral("TRY OK: every file is still there");
    else
        after += QStringLiteral("TRY PROBLEM: ") + n(lost.size()) + QStringLiteral(" files' contents not found: ") + firstFive(lost);

    // Every path of the start counts here, a ".DS_Store" the sort moved too.
    const auto moved = std::count_if(start.begin(), start.end(), [&now](const auto& entry) { return !now.count(entry.first); });
    // With "/a" and "/b" at the start and "/Docs/a" and "/b" now, this says 1.
    return {after, QStringLiteral("moved: ") + n(moved) + QStringLiteral(" files are in new places")};
}

QString tryAfterUndo(const Print& start, const Print& now)
{
    const Print before = withoutFinderFiles(start);
    const Print after = withoutFinderFiles(now);
    QStringList notBack;
    for (const auto& [path, digest] : before) {
        const auto found = after.find(path);
        // A file at its old path with changed bytes is not back either.
        if (found == after.end() || found->second != digest)
            notBack << path;
    }
    QStringList extra;
    for (const auto& [path, digest] : after)
        if (!before.count(path))
            extra << path;
    if (notBack.isEmpty() && extra.isEmpty())
        return QStringLiteral("UNDO OK: all ") + n(qsizetype(before.size())) + QStringLiteral(" files are back exactly where they were");
    // A file left at its sorted place counts twice, its old path as not back and its present one
    // as extra. The two lists share the five named paths.
    return QStringLiteral("UNDO PROBLEM: ") + n(notBack.size()) + QStringLiteral(" not back, ") + n(extra.size()) + QStringLiteral(" extra: ")
        + firstFive(notBack + extra);
}

} // namespace FolderCheck
