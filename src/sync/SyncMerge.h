#pragma once

#include "sync/SyncBody.h"

// Merges two copies of one document key by key, so changes made on different
// computers to different keys all survive and a key changed on two ends with
// the later change everywhere. Pure; any thread.
namespace SyncMerge {

inline constexpr int tombstoneDays = 90;

// `a` is the copy held here: on a complete tie its version stays. Throws
// SyncError::kindMismatch (a's kind, b's kind) for bodies of different kinds.
SyncBody merge(const SyncBody& a, const SyncBody& b, SyncStamp now);

} // namespace SyncMerge
