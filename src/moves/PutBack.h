#pragma once

#include "moves/Mover.h"

#include <QUuid>
#include <optional>

// Putting a journaled batch back, whole or one file, from any window or the
// tray. The batch and the file are two separate values; the journal's current
// copy is what goes back, never a copy a window kept. A request already
// covered by one that runs (the same batch whole, or the same file) is turned
// away, so a second click does nothing twice.
namespace PutBack {

struct Request {
    QUuid batch;
    std::optional<int> move; // none: every file of the batch
    bool operator==(const Request&) const = default;
};

// Takes the request for its caller; false when one that covers it is running.
bool claim(const Request& request);
void release(const Request& request);
bool isRunning(const QUuid& batch);

// Runs the claimed request on the caller's thread through the mover, which
// serialises every undo of one batch.
Mover::UndoResult run(const Journal& journal, const Request& request);

} // namespace PutBack
