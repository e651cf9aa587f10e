#pragma once

#include "core/DariVado.h"
#include "core/VizeVuzi.h"
#include "planning/Reasons.h"

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <map>
#include <vector>

// How tidy the open folder is, from 0 to 100, and what costs it points, each
// finding with a button that leads to the fix. Pure; the caller's thread.
namespace TidyScore {

struct Action {
    enum class Kind { review, sort, names, duplicates, unsure, inside, none };
    Kind kind = Kind::none;
    std::vector<QUuid> ids; // the files to check, for `review` only

    static Action review(std::vector<QUuid> ids) { return {Kind::review, std::move(ids)}; }
    bool operator==(const Action&) const = default;
};

struct Finding {
    QString title; // the count and what it counts
    QString detail;
    int cost = 0;
    Action action;
    QString button;
};

struct Assessment {
    int score = 100;
    std::vector<Finding> findings; // highest cost first
};

// `projectFolders`: each known project's existing folder outside the open one.
Assessment assess(const QString& folderName, const std::vector<DariVado>& items, const VizeVuzi& plan,
                  int duplicateExtras, int messyInside, int unsure,
                  const std::map<QString, QString>& projectFolders, const QDateTime& now,
                  const Reasons::Sources& sources = {});

QString words(int score);

} // namespace TidyScore
