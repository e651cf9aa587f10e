/*
 * Chooses the sentence for an error by its kind; server and system errors show their message as it
 * came, without the status.
 */
#include "securerecords/VaultError.h"

QString VaultError::description() const
{
    // Without a default label, compilers can warn when a new Case has no sentence. The return
    // after the switch covers values outside the enumerators.
    switch (kind) {
    case Case::server:
    case Case::system:
        return message;
    case Case::unreachable:
        return QStringLiteral("Varnok Cofra can't be reached (%1). Check your connection and try again.").arg(message);
    case Case::damaged:
        return QStringLiteral("This was changed or damaged after it was locked, so it wasn't opened.");
    case Case::notConnected:
        return QStringLiteral("Connect Varnok Cofra first.");
    case Case::offline:
        return QStringLiteral("Varnok Cofra can't be reached. Check your connection and try again.");
    case Case::locked:
        return QStringLiteral("Your Cofra is locked.");
    }
    return message;
}
