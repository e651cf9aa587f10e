/*
 * Turns a sync error into the one sentence shown for it, choosing the wording by the error's kind
 * and filling in the texts and number stored with it.
 */
#include "sync/SyncError.h"

QString SyncError::description() const
{
    switch (kind) {
    case Case::conflictAgain: return first + QStringLiteral(" kept changing on another Mac. It will sync next time.");
    case Case::notListed: return first + QStringLiteral(" isn't on the sync list, so it stayed on this Mac.");
    case Case::keyNotListed: return second + QStringLiteral(" in ") + first + QStringLiteral(" isn't on the sync list, so nothing was sent.");
    case Case::looksLikeToken: return QStringLiteral("Something in ") + first + QStringLiteral(" looks like a key or token, so nothing was sent.");
    case Case::kindMismatch:
        return QStringLiteral("Two Macs disagree about a document's shape (") + first + QStringLiteral(" and ") + second + QStringLiteral(").");
    // Whole kilobytes, rounded down by the integer division: 200000 bytes read as 195 KB, and a
    // size below 1024 as 0 KB.
    case Case::tooBig: return first + QStringLiteral(" is too big to sync (%1 KB).").arg(number / 1024);
    case Case::paused: return first;
    case Case::conflict: return QStringLiteral("This changed on another Mac. Trying again.");
    case Case::damaged: return QStringLiteral("A synced document was changed or damaged, so it was left out.");
    case Case::notConnected: return QStringLiteral("Connect Varnok Cofra to keep this on your other Macs.");
    }
    // Reached only when kind holds a value outside the enumeration, as the switch handles each
    // named case.
    return {};
}
