#pragma once

#include "moves/Batch.h"
#include "moves/Journal.h"
#include "moves/Mover.h"

#include <QString>
#include <functional>
#include <optional>
#include <set>
#include <vector>

// A root inside a linked drive's mirror folder belongs to the drive's own
// mover, never to the local one, and so does undoing a batch that ran on a
// drive. The cloud folder, which sits above this one, tells the mover which
// roots those are and carries such batches out; until it does, every root is
// local and drive batches are left alone.
namespace LinkedDrives {

using Lookup = std::function<bool(const QString& root)>;
using Perform = std::function<Batch(const Journal& journal, const std::vector<Mover::Pair>& pairs, const QString& title,
                                    const QString& root, const Mover::Names& names, const Mover::OnMoved& onMoved,
                                    std::optional<Mover::Problem>* problem)>;
using Undo = std::function<Mover::UndoResult(const Journal& journal, const Batch& batch, const std::optional<std::set<int>>& only)>;

// Installed once at launch, before any batch runs.
void setLookup(Lookup lookup);
void setMover(Perform perform, Undo undo);
bool holds(const QString& root);

// None until a mover is installed.
std::optional<Batch> perform(const Journal& journal, const std::vector<Mover::Pair>& pairs, const QString& title, const QString& root,
                             const Mover::Names& names, const Mover::OnMoved& onMoved, std::optional<Mover::Problem>* problem);
std::optional<Mover::UndoResult> undo(const Journal& journal, const Batch& batch, const std::optional<std::set<int>>& only);

} // namespace LinkedDrives
