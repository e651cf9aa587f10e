#pragma once

#include "planning/RadarSample.h"

#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

// A quick count of how untidy a home folder is, from a one-level listing and
// no file contents: loose files by group, unclear names, bytes, and a few
// sample files for the radar. A plain value; take() runs on any thread.
struct FolderSurvey {
    int files = 0;
    int screenshots = 0;
    int pictures = 0;
    int documents = 0;
    int installers = 0;
    int unclearNames = 0; // counted apart from the four groups
    qint64 bytes = 0;
    std::vector<RadarSample> samples;

    // None when the folder cannot be listed.
    static std::optional<FolderSurvey> take(const QString& folder);

    // 0 for an empty folder, 1 from 120 loose files up.
    double mess() const;
    // "Already tidy", or up to three counted groups: "3 screenshots · 1 picture".
    QString summary() const;
};
