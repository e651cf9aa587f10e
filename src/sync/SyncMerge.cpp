/*
 * Joins two copies of a document by the rule of their kind: keyed kinds unite their keys and
 * settle shared ones by the later stamp or the larger number, while single values are chosen
 * whole. Only the fields of that kind are filled in the result.
 */
#include "sync/SyncMerge.h"

#include "sync/SyncError.h"

#include <algorithm>

namespace {

// Every key of a or b; a key in both gets `pick(a's, b's)`.
template <typename Value, typename Pick>
std::map<QString, Value> unite(const std::map<QString, Value>& a, const std::map<QString, Value>& b, Pick pick)
{
    // Starts from a's entries and hands a's value to `pick` first, which lets a tie rule favour
    // the copy held here.
    std::map<QString, Value> out = a;
    for (const auto& [key, theirs] : b) {
        const auto mine = out.find(key);
        if (mine == out.end())
            out.emplace(key, theirs);
        else
            mine->second = pick(mine->second, theirs);
    }
    return out;
}

} // namespace

namespace SyncMerge {

SyncBody merge(const SyncBody& a, const SyncBody& b, SyncStamp now)
{
    if (a.kind != b.kind)
        throw SyncError::kindMismatch(SyncBody::rawValue(a.kind), SyncBody::rawValue(b.kind));
    SyncBody out;
    out.kind = a.kind;
    const auto laterStamped = [](const SyncStamped& x, const SyncStamped& y) { return SyncStamped::later(x, y); };
    switch (a.kind) {
    case SyncBody::Kind::settings: out.settings = unite(a.settings, b.settings, laterStamped); break;
    case SyncBody::Kind::list: {
        out.list = unite(a.list, b.list, [](const SyncItem& x, const SyncItem& y) { return SyncItem::later(x, y); });
        const SyncStamp expiry = now - double(tombstoneDays) * 86400.0;
        // Old tombstones go only after the union, so they still beat an older live copy of the
        // item first. With now at 10000000, those stamped 2224000 or earlier are dropped.
        std::erase_if(out.list, [expiry](const auto& entry) { return entry.second.deleted && !(entry.second.stamp > expiry); });
        break;
    }
    case SyncBody::Kind::ordered:
    case SyncBody::Kind::blob: out.value = SyncStamped::later(a.value, b.value); break;
    case SyncBody::Kind::set: out.set = unite(a.set, b.set, [](SyncStamp x, SyncStamp y) { return std::max(x, y); }); break;
    // The larger count, not the sum: 5 and 7 give 7, and merging the same copies again changes
    // nothing.
    case SyncBody::Kind::counters: out.counters = unite(a.counters, b.counters, [](qint64 x, qint64 y) { return std::max(x, y); }); break;
    case SyncBody::Kind::appendOnly:
        out.items = unite(a.items, b.items, laterStamped);
        // Set before capped() is called on this body; of caps 100 and 50, 50 holds.
        out.cap = std::min(a.cap, b.cap);
        out = out.capped();
        break;
    }
    return out;
}

} // namespace SyncMerge
