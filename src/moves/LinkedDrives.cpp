/*
 * Keeps three callbacks in one process-wide record and forwards each call through them, answering
 * false or none where a callback is empty.
 */
#include "moves/LinkedDrives.h"

namespace LinkedDrives {

namespace {
struct Installed {
    Lookup lookup;
    Perform perform;
    Undo undo;
};

Installed& installed()
{
    // Built on first use; no lock guards it, so the hooks must be set before other threads read
    // them.
    static Installed hooks;
    return hooks;
}
} // namespace

void setLookup(Lookup lookup) { installed().lookup = std::move(lookup); }

void setMover(Perform perform, Undo undo)
{
    installed().perform = std::move(perform);
    installed().undo = std::move(undo);
}

bool holds(const QString& root)
{
    const Lookup& lookup = installed().lookup;
    // Calling an empty std::function throws, hence the test first.
    return lookup && lookup(root);
}

std::optional<Batch> perform(const Journal& journal, const std::vector<Mover::Pair>& pairs, const QString& title, const QString& root,
                             const Mover::Names& names, const Mover::OnMoved& onMoved, std::optional<Mover::Problem>* problem)
{
    // None means nothing ran: Mover::perform then journals a batch without moves.
    if (!installed().perform)
        return std::nullopt;
    return installed().perform(journal, pairs, title, root, names, onMoved, problem);
}

std::optional<Mover::UndoResult> undo(const Journal& journal, const Batch& batch, const std::optional<std::set<int>>& only)
{
    // On none, Mover::undo returns an empty result.
    if (!installed().undo)
        return std::nullopt;
    return installed().undo(journal, batch, only);
}

} // namespace LinkedDrives
