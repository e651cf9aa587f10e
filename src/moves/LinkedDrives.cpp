#include "moves/LinkedDrives.h"

namespace LinkedDrives {

namespace {
Lookup& installed()
{
    static Lookup lookup;
    return lookup;
}
} // namespace

void setLookup(Lookup lookup) { installed() = std::move(lookup); }

bool holds(const QString& root)
{
    const Lookup& lookup = installed();
    return lookup && lookup(root);
}

} // namespace LinkedDrives
