/*
 * Builds the three stores over one settings domain, the caller's or one owned here, and gathers
 * their contents into a single value for matching.
 */
#include "planning/Remembered.h"

Remembered::Remembered(Defaults& domain) : people(domain), projects(domain), looks(domain) {}

Remembered::Remembered()
    : memory_(std::make_unique<Defaults>())
    , people(*memory_)
    , projects(*memory_)
    , looks(*memory_)
{
}

KnownProjects::Clues Remembered::clues() const { return {projects.all(), people.all(), looks.all()}; }

Reasons::Sources Remembered::sources() const
{
    Reasons::Sources sources;
    sources.known = clues();
    return sources;
}
