#pragma once

#include "cloud/RemoteAccounts.h"
#include "moves/Batch.h"
#include "moves/Journal.h"
#include "moves/Mover.h"

#include <QString>
#include <optional>
#include <set>
#include <vector>

// Carries out a tidy of a drive folder on the drive itself, as one journaled
// batch like a local tidy, and puts such a batch back. Files and folders are
// given as mirror paths; the catalog knows what they stand for. Target folders
// are found (ignoring case) or made, names never clash, and the batch records
// what the provider needs to undo each move in `Batch::remote`.
//
// Both calls block on the provider and run on a worker thread. Neither throws:
// a move the provider refused stays in the batch as not done, and an undo
// reports what it could not put back in `missing`.
namespace RemoteMover {

// The batch as journaled. It is written before each provider move, again
// after every 25th, and at the end. When the root's remote folder is unknown
// nothing is journaled and the batch comes back empty. `problem` gets the
// reason of the first move that failed.
Batch perform(const Journal& journal, const std::vector<Mover::Pair>& pairs, const QString& title, const QString& root,
              const RemoteAccount& account, const Mover::Names& names = {}, const Mover::OnMoved& onMoved = {},
              std::optional<Mover::Problem>* problem = nullptr);

// Puts back the done moves (all, or those of `only`), last to first, then asks
// the provider to remove the folders the batch made, child first.
Mover::UndoResult undo(const Journal& journal, const Batch& batch, const std::optional<std::set<int>>& only = std::nullopt);

// `name`, else "stem 2.ext", "stem 3.ext" …: the first whose lower-cased form
// is not in `taken` (lower-cased names).
QString freeName(const QString& name, const std::set<QString>& taken);

// Lets the general mover hand drive roots and drive batches to this one.
void install();

} // namespace RemoteMover
