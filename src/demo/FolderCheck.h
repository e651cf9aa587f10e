#pragma once

#include <QString>
#include <QStringList>
#include <map>

// The verdicts of the scripted runs: a folder's fingerprint taken at the start
// compared with a fresh one after a sort, a move of copies or an undo. Each
// gives the exact line a script reads.
namespace FolderCheck {

// Path inside the folder (beginning with "/") → SHA-256 of the file's bytes.
using Print = std::map<QString, QString>;

// Every content of `start` is still somewhere in `now`, and nothing else is
// (a sort moves and renames, it never adds or loses contents).
bool sameContents(const Print& start, const Print& now);

// Demo run.
QString afterSorting(const Print& start, const Print& now);
QString afterUndo(const Print& start, const Print& now);
QString duplicatesMoved(const Print& start, const Print& now);

// Try-out run: the "after: " and "moved: " lines after the sort, and the
// undo's one line. Files named ".DS_Store", which a file manager may write
// while a folder is shown, never count as lost, not back or extra.
QStringList tryAfterSort(const Print& start, const Print& now);
QString tryAfterUndo(const Print& start, const Print& now);

} // namespace FolderCheck
