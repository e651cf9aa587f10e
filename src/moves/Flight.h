#pragma once

#include <QPointF>
#include <QString>
#include <functional>
#include <vector>

// How files fly to their folders while a batch runs: the pace of a run of a
// given size and which files fly together. Widget-free; the drawing lives with
// the overlay the main window shows.
namespace Flight {

// Up to this many trips every trip flies in a wave of its own.
inline constexpr int launchLimit = 300;

struct Pace {
    double interval = 0.04;  // seconds between two waves taking off
    int perLaunch = 1;       // most trips in one wave
    double flightTime = 0.6; // seconds from take-off to landing

    bool operator==(const Pace&) const = default;
};

// Small runs leave a wave every 0.04 s and fly 0.6 s; from 41 trips on every
// 0.03 s and 0.45 s, so thousands of files still fly in a few seconds.
Pace pace(int trips);

// Indices 0..n-1 in groups of at most `perLaunch` sharing one key. A full
// group is never reopened; groups keep the order in which they were opened.
std::vector<std::vector<int>> group(int count, int perLaunch, const std::function<QString(int)>& key);

struct Wave {
    std::vector<int> trips; // indices into the caller's trips, in order
    double delay = 0;       // seconds after the first wave
};

// Trips that land on the same point (the same folder) share a wave, up to the
// pace's perLaunch; the points are compared after rounding to whole pixels.
std::vector<Wave> schedule(const std::vector<QPointF>& landings);

} // namespace Flight
