#pragma once

#include "core/Defaults.h"
#include "planning/KnownProjects.h"
#include "planning/ProjectLooks.h"
#include "planning/Reasons.h"
#include "reading/People.h"

#include <memory>

// What the program has learnt from the person: the people they named, their
// projects and how each project's pictures look. The real program keeps it in
// the user defaults; a demonstration or a test keeps its own in memory, so
// nothing it learns reaches the person's settings.
class Remembered {
public:
    // Kept in `domain`, which must outlive this record.
    explicit Remembered(Defaults& domain);
    // Kept in memory only, starting empty.
    Remembered();
    Remembered(const Remembered&) = delete;
    Remembered& operator=(const Remembered&) = delete;

    // A snapshot of all three, for matching files on any thread.
    KnownProjects::Clues clues() const;
    // The same snapshot, for the verdicts on a plan.
    Reasons::Sources sources() const;

private:
    std::unique_ptr<Defaults> memory_; // set when kept in memory; declared first: the stores use it

public:
    People::Store people;
    KnownProjects::Store projects;
    Looks::Store looks;
};
