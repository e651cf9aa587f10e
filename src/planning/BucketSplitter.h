#pragma once

#include "core/DariVado.h"
#include "core/VizeVuzi.h"

#include <vector>

// The last step of a plan: a planned folder of many files is split into
// sub-folders by month, or failing that by what its pictures show.
namespace Planner {

// A folder is split only when more than this many of its files are given.
inline constexpr int segmentAbove = 24;
// The smallest sub-folder a split makes.
inline constexpr int smallestSegment = 4;

// The plan with big folders split; everything but the bucket list passes through.
// Project, holiday and month folders are never split.
VizeVuzi segment(const VizeVuzi& plan, const std::vector<DariVado>& items);

// "March 2025", or "Undated".
QString monthKey(const DariVado& file);
// "Food / Desserts", "Food", "Dog", or "Other" for a file without labels.
QString labelKey(const DariVado& file);

} // namespace Planner
