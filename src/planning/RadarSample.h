#pragma once

#include "core/DariVado.h"

#include <QString>
#include <vector>

// One file of a looked-after folder that the home radar flies into the
// folder's tile, with its radar group: 0 screenshots, 1 pictures,
// 2 documents, 3 installers, 4 everything else (the order of the survey's counts).
struct RadarSample {
    QString url;
    DariVado::Kind kind = DariVado::Kind::other;
    int group = 4;

    static constexpr int most = 6;

    // The radar group of one file. Pure; any thread.
    static int groupOf(const DariVado& file);
    // At most `most` samples of a folder's files: the newest file of each
    // extension first, then further files newest first; cloud-only files never.
    static std::vector<RadarSample> pick(const std::vector<DariVado>& files);

    bool operator==(const RadarSample&) const = default;
};
