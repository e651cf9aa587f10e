#pragma once

#include "core/DariVado.h"
#include "core/VizeVuzi.h"
#include "planning/BucketSplitter.h"
#include "planning/KnownProjects.h"
#include "reading/FileContent.h"
#include "planning/ProjectNames.h"
#include "planning/Rule.h"
#include "planning/Trips.h"

#include <QString>
#include <optional>
#include <vector>

// The plan builder: turns the read files of one run into planned folders, each
// with a symbol, a colour slot and a reason, and proposes clear names. Stages
// run in a fixed order and each sees only the files no earlier stage placed:
// the user's rules, known projects, screenshots, invoices, menus, trips, AI
// clips, projects found in names, one folder per kind; then big folders are
// split. Runs on its caller's thread and keeps nothing between calls.
namespace Planner {

struct Options {
    // The country photos count as taken at home in (two letters, such as "GB").
    std::optional<QString> homeCountryCode = currentCountryCode();
    std::vector<Rule> rules;
    double tripGapDays = 3.0;
    bool renames = defaultRenames();
    // The remembered projects, named people and project looks files are matched against.
    KnownProjects::Clues known;

    // The territory of the system locale; none when it names no territory.
    static std::optional<QString> currentCountryCode();
    // The user's clear-names switch.
    static bool defaultRenames();
};

// The plan of a run whose files lie in `root` or in its sub-folders: the root's
// folders first, then those of each sub-folder (in path order) with that
// sub-folder as their base.
VizeVuzi plan(const std::vector<DariVado>& files, const QString& root, const Options& options = Options());
// The plan of the files of one folder, with folder names relative to it.
// `inside` is the folder itself: a project named like it or a parent is never a target.
VizeVuzi plan(const std::vector<DariVado>& files, const Options& options, const std::optional<QString>& inside);

// Trips with the home country and trip gap of the options.
std::vector<Trip> trips(const std::vector<DariVado>& files, const Options& options);

} // namespace Planner
