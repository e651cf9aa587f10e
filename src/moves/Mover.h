#pragma once

#include "moves/Batch.h"
#include "moves/Journal.h"

#include <QString>
#include <QUuid>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

// Carries out planned moves inside one root folder as a single journaled batch
// and puts a batch back, whole or file by file. It never overwrites anything,
// never moves a file out of its root, gives a taken target a free name, and
// journals the batch before the first file is touched.
//
// perform and undo run on the caller's thread and may take long; they report
// file failures only through the returned records.
namespace Mover {

// A planned move: an existing file or folder and the folder it should end up in.
struct Pair {
    QString file;
    QString folder;
};

// Wanted names by the exact `file` path of a pair (last component, with extension).
using Names = std::map<QString, QString>;
// Called on the mover's thread after each successful move: (index in the
// batch's moves, the path it left as journaled, its new path).
using OnMoved = std::function<void(int index, const QString& from, const QString& newPath)>;

// Why a batch or an undo did not do all it was asked, in the interface
// language: for a batch, either the journal refused it before anything was
// tried (`beforeStart`, a whole sentence), or some moves failed and this is
// the reason of the first that did ("The disk is full.").
struct Problem {
    QString description;
    bool beforeStart = false;
};

struct UndoResult {
    std::vector<std::pair<QString, QString>> restored; // (found at: the move's `to`, put back at)
    QStringList missing; // `to` of done moves whose file was not put back
    std::optional<Problem> problem; // set when the journal could not record the undo
};

// Journals the batch (nothing moves when that first save fails: the batch then
// comes back with nothing done and `problem` set), carries the moves out in
// order and journals the result. Moves that failed are left out of the
// result and of the journal, with the folders made for them, and `problem`
// says why the first of them failed. A demonstration's journal marks the batch.
Batch perform(const Journal& journal, const std::vector<Pair>& pairs, const QString& title, const QString& root,
              const Names& names = {}, const OnMoved& onMoved = {}, std::optional<Problem>* problem = nullptr);

// Puts back the done moves of the journal's current copy of the batch (all, or
// only the given move indices), last to first, then removes the folders the
// batch made once they are empty. A batch the journal marks undone is left
// alone. Runs of the same batch are serialised.
UndoResult undo(const Journal& journal, const Batch& batch, const std::optional<std::set<int>>& only = std::nullopt);

// A new folder as its own undoable batch ("New folder in …").
Batch makeFolder(const Journal& journal, const QString& parent, const QString& root, const QString& named = QStringLiteral("untitled folder"));

// The first free place for `name` in `folder`: the name itself, then
// "stem 2.ext", "stem 3.ext" … A place is free when nothing is there and its
// path is not in `taken`. Names compare as the file system does (exactly).
QString freeName(const QString& name, const QString& folder, const std::set<QString>& taken = {});

// Whether `a` is `b` or lies below it, on absolute paths with every link
// resolved (parts that do not exist yet are taken as written).
bool isInside(const QString& a, const QString& b);

// Removes the folder when it holds nothing (or only a ".DS_Store").
void removeIfEmpty(const QString& folder);

// True while a batch or an undo runs anywhere in the process.
bool isBusy();

} // namespace Mover

// Follows a running batch from another thread: the batch adds, the reader
// polls value() to learn how many files have landed.
class MoveCounter {
public:
    static constexpr qint64 finishedMark = 4611686018427387903; // 2^62 - 1, past any real count

    void add();
    qint64 value() const;
    // Every wait for a count is satisfied from now on.
    void finish();

private:
    mutable std::mutex lock_;
    qint64 count_ = 0;
};
