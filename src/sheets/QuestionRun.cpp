/*
 * Hands out a plan's questions one by one through next(), which takes from a queue and refills it
 * stage by stage when it runs empty. The constructor queues the merges; later stages read plan_
 * when they are reached, so an answer must be stored with setPlan() before the next call to next()
 * to influence them. The expected count is an estimate made at the start and raised if the run
 * grows longer.
 */
#include "sheets/QuestionRun.h"

#include "planning/ProjectNames.h"
#include "planning/Remembered.h"

#include <algorithm>

namespace {

template <typename T>
void queue(std::deque<SmartQuestions::Step>& pending, std::vector<T> found)
{
    for (T& question : found)
        pending.emplace_back(std::move(question));
}

bool asksNames(const VizeVuzi& plan) { return !plan.newNames.isEmpty() && plan.renames; }

// Adds the everyday words, so the calls below pass just folders and projects.
std::vector<SmartQuestions::Family> families(const QStringList& folders, const std::vector<KnownProjects::Project>& projects)
{
    return SmartQuestions::families(folders, projects, Planner::everydayWords());
}

} // namespace

QuestionRun::QuestionRun(VizeVuzi plan, std::vector<DariVado> items, QStringList folders, bool foldersCanMerge,
                         Remembered& remembered)
    : plan_(std::move(plan))
    , items_(std::move(items))
    , folders_(std::move(folders))
    , foldersCanMerge_(foldersCanMerge)
    , remembered_(remembered)
{
    using namespace SmartQuestions;
    queue(pending_, merges(plan_, folders_, foldersCanMerge_));
    const Reasons::Sources known = remembered_.sources();
    // Only the sizes are used here. The results are dropped because fetch() finds these questions
    // again on the plan as answered by then.
    const size_t count = pending_.size() + joins(plan_, items_).size() + splits(plan_, items_).size() +
                         (foldersCanMerge_ ? families(folders_, known.known.projects).size() : 0) +
                         codes(items_, known.known.projects).size() + shared(plan_, items_, 3, known).size() +
                         (asksNames(plan_) ? 1 : 0);
    expected_ = std::max(1, int(count));
}

bool QuestionRun::hasQuestions(const VizeVuzi& plan, const std::vector<DariVado>& items, const QStringList& folders,
                               bool foldersCanMerge, const Remembered& remembered)
{
    using namespace SmartQuestions;
    // The conditions below stop at the first finder that returns something.
    const Reasons::Sources known = remembered.sources();
    return !merges(plan, folders, foldersCanMerge).empty() || !joins(plan, items).empty() ||
           !splits(plan, items).empty() || (foldersCanMerge && !families(folders, known.known.projects).empty()) ||
           !codes(items, known.known.projects).empty() || !shared(plan, items, 3, known).empty();
}

void QuestionRun::fetch(int stage)
{
    using namespace SmartQuestions;
    switch (stage) {
    case 0:
        if (foldersCanMerge_)
            queue(pending_, families(folders_, remembered_.projects.all()));
        break;
    case 1: queue(pending_, codes(items_, remembered_.projects.all())); break;
    case 2: queue(pending_, shared(plan_, items_, 3, remembered_.sources())); break;
    case 3: queue(pending_, joins(plan_, items_)); break;
    case 4: queue(pending_, splits(plan_, items_)); break;
    case 5:
        // Checked when the stage is reached, so the answers given before can add or remove this
        // question.
        if (asksNames(plan_))
            pending_.emplace_back(Names {});
        break;
    default: break;
    }
}

bool QuestionRun::next()
{
    while (pending_.empty()) {
        // Advanced before fetching, so a stage that finds nothing is not tried again. Once past 5,
        // further calls keep returning false and step_ stays on the last question.
        const int stage = stage_++;
        if (stage > 5)
            return false;
        fetch(stage);
    }
    step_ = std::move(pending_.front());
    pending_.pop_front();
    ++answered_;
    // Keeps the total from falling behind: with 3 expected, handing out a fourth question makes it
    // 4.
    expected_ = std::max(expected_, answered_);
    return true;
}
