#pragma once

#include "planning/Rule.h"
#include "sync/MacSummary.h"
#include "sync/SyncBody.h"
#include "sync/SyncWhitelist.h"

#include <QDir>
#include <optional>
#include <vector>

// The two documents this program syncs, both lists: "macs" (each computer's
// summary under its device id) and "rules" (the person's rules under their
// ids in upper-case UUID text). Each is built from this computer's data over
// the last copy (the shadow), and a merged one turned back into data. Pure;
// any thread.
namespace MacSyncDocs {

const SyncWhitelist& whitelist();

// The "macs" document with this computer's entry brought up to date; an
// entry that differs only in its "updated" time keeps its old stamp.
SyncBody macs(const std::optional<SyncBody>& stored, const MacSummary& here, SyncStamp now);
// Every other computer of a "macs" document, latest `updated` first.
std::vector<MacSummary> others(const std::optional<SyncBody>& body, const QString& device);
// A tombstone for another computer, stamped now by this one; none when there
// is no "macs" list to put it in.
std::optional<SyncBody> removeMac(const std::optional<SyncBody>& stored, const QString& id, const QString& device, SyncStamp now);

// A folder as it travels: absolute paths inside the home folder as "~/…".
QString shared(const QString& path, const QString& home = QDir::homePath());
SyncJSON ruleJSON(const Rule& rule, const QString& home = QDir::homePath());
QString ruleKey(const QUuid& id);

// The "rules" document built from this computer's rules over the shadow: an
// unchanged rule keeps its stamp, a changed one is stamped now, and a shadow
// rule gone from `local` becomes a tombstone, unless `whole` is false (the
// rule file could not be read whole): then it is kept as it was, since it was
// lost, not removed.
SyncBody rules(const std::vector<Rule>& local, const std::optional<SyncBody>& shadow, const QString& device, SyncStamp now,
               bool whole = true, const QString& home = QDir::homePath());
// This computer's new rule list from a merged "rules" document: local order
// kept, tombstoned rules dropped, rules known only to the document appended
// (earliest stamp first, then by key).
std::vector<Rule> rules(const SyncBody& from, const std::vector<Rule>& local);

} // namespace MacSyncDocs
