/*
 * Reads the address through the email hook; a blank one counts as none, others return untrimmed.
 */
#include "settings/AccountLink.h"

std::optional<QString> AccountLink::address() const
{
    if (!email)
        return std::nullopt;
    std::optional<QString> stored = email();
    if (stored && stored->trimmed().isEmpty())
        return std::nullopt;
    return stored;
}
