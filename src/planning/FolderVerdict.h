#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

class Journal;

// What kind of folder one folder is: one to leave alone, one already organised,
// one worth tidying, or an empty one, with a short reason and a symbol.
struct FolderVerdict {
    enum class Kind { leaveAlone, organised, tidy, empty };

    QString url; // the folder's absolute path
    Kind kind = Kind::empty;
    QString reason; // English: what the program itself reads
    QString symbol;
    int looseFiles = 0; // visible entries that are not sub-folders
    int folders = 0;    // visible sub-folders
    qint64 bytes = 0;   // total size of the loose files
    int depth = 1;      // level below the folder walked
    QString shownReason; // the reason in the interface language

    QString id() const { return url; }
    QString name() const;
    bool isLocked() const { return kind == Kind::leaveAlone; }
    bool isRecommended() const { return kind == Kind::tidy; }
    bool operator==(const FolderVerdict&) const = default;
};

// Decides a folder's verdict from its direct contents, its name and its place.
// Keeps no state; reads the file system (and the journal) afresh on every call.
namespace FolderInspector {

const QStringList& codeMarkers();
const QStringList& appFolderNames();
const QStringList& syncedNames();
const QStringList& appExtensions();
inline constexpr int deepest = 8;
inline constexpr int mostFolders = 600;

// `madeBySort`: paths of folders earlier tidies created.
FolderVerdict inspect(const QString& folder, const QSet<QString>& madeBySort = {});
// The folders created by every batch of the journal that was not undone.
QSet<QString> madeBySort(const Journal& journal);
// The verdicts of the folder's sub-folders, each before the folders inside it;
// never enters a folder to leave alone, a package or a symbolic link.
std::vector<FolderVerdict> inspectAll(const Journal& journal, const QString& folder, int maxDepth = deepest, int limit = mostFolders);

} // namespace FolderInspector
