#pragma once

#include "sheets/SmartQuestions.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class Remembered;

// The order in which a plan's questions are asked, widget-free: every merge
// first (found once, on the plan given), then families, project codes, shared
// files, joins and splits, each stage found when it is reached from the plan as
// answered so far, and last the clear-names question.
class QuestionRun {
public:
    // Questions draw on and answers teach `remembered`, which must outlive the run.
    QuestionRun(VizeVuzi plan, std::vector<DariVado> items, QStringList folders, bool foldersCanMerge,
                Remembered& remembered);

    // Whether a plan raises any question (the clear-names question alone does not count).
    static bool hasQuestions(const VizeVuzi& plan, const std::vector<DariVado>& items, const QStringList& folders,
                             bool foldersCanMerge, const Remembered& remembered);

    // Moves to the next question; false when none is left.
    bool next();

    const std::optional<SmartQuestions::Step>& step() const { return step_; }
    const VizeVuzi& plan() const { return plan_; }
    void setPlan(VizeVuzi plan) { plan_ = std::move(plan); }
    const std::vector<DariVado>& items() const { return items_; }
    const QStringList& folders() const { return folders_; }
    bool foldersCanMerge() const { return foldersCanMerge_; }
    Remembered& remembered() const { return remembered_; }
    int answered() const { return answered_; }
    int expected() const { return expected_; }

private:
    void fetch(int stage);

    VizeVuzi plan_;
    std::vector<DariVado> items_;
    QStringList folders_;
    bool foldersCanMerge_;
    Remembered& remembered_;
    int stage_ = 0;
    std::deque<SmartQuestions::Step> pending_;
    std::optional<SmartQuestions::Step> step_;
    int answered_ = 0;
    int expected_ = 1;
};
