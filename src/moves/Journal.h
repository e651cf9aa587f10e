#pragma once

#include "moves/Batch.h"

#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

// Every batch as one JSON file in <support folder>/Journal/, named by its id in
// upper case. The journal only grows: files are replaced, never deleted.
//
// A batch whose run has begun but not reached its final save carries a
// "<ID>.running" marker beside its file. The mover writes the journal only at
// checkpoints, so after a crash the moves made since the last one are on disk
// but not marked; reading such a batch marks every move whose source is gone
// and whose target is there as done, so undo can still put them back.
namespace Journal {

QString folder(); // not created here
QString fileOf(const QUuid& id);

// Writes the batch atomically and flushes it and the folder to disk, empties
// the listing cache and posts EventHub::journalSaved. False when the file
// could not be written (the notification is posted all the same).
bool save(const Batch& batch);

// Every readable batch, newest first; cached until the folder changes or a
// save. Outside a scripted demo run (support-folder override) demo batches
// are left out.
std::vector<Batch> all();
// The newest batch that can still be put back.
std::optional<Batch> lastUndoable();
// The journal's current copy of one batch, read from disk; none when there
// is no readable file for it.
std::optional<Batch> batch(const QUuid& id);

bool isDemo(const Batch& batch);

// The run marker described above.
bool beginRun(const QUuid& id); // false when the marker could not be made durable
void endRun(const QUuid& id);
bool isRunning(const QUuid& id);

} // namespace Journal
