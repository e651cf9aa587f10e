#include "sheets/QuestionRun.h"

#include <algorithm>

namespace {

template <typename T>
void queue(std::deque<SmartQuestions::Step>& pending, std::vector<T> found)
{
    for (T& question : found)
        pending.emplace_back(std::move(question));
}

bool asksNames(const VizeVuzi& plan) { return !plan.newNames.isEmpty() && plan.renames; }

} // namespace

QuestionRun::QuestionRun(VizeVuzi plan, std::vector<DariVado> items, QStringList folders, bool foldersCanMerge)
    : plan_(std::move(plan))
    , items_(std::move(items))
    , folders_(std::move(folders))
    , foldersCanMerge_(foldersCanMerge)
{
    using namespace SmartQuestions;
    queue(pending_, merges(plan_, folders_, foldersCanMerge_));
    const size_t count = pending_.size() + joins(plan_, items_).size() + splits(plan_, items_).size() +
                         (foldersCanMerge_ ? families(folders_).size() : 0) + codes(items_).size() +
                         shared(plan_, items_).size() + (asksNames(plan_) ? 1 : 0);
    expected_ = std::max(1, int(count));
}

bool QuestionRun::hasQuestions(const VizeVuzi& plan, const std::vector<DariVado>& items, const QStringList& folders,
                               bool foldersCanMerge)
{
    using namespace SmartQuestions;
    return !merges(plan, folders, foldersCanMerge).empty() || !joins(plan, items).empty() ||
           !splits(plan, items).empty() || (foldersCanMerge && !families(folders).empty()) || !codes(items).empty() ||
           !shared(plan, items).empty();
}

void QuestionRun::fetch(int stage)
{
    using namespace SmartQuestions;
    switch (stage) {
    case 0:
        if (foldersCanMerge_)
            queue(pending_, families(folders_));
        break;
    case 1: queue(pending_, codes(items_)); break;
    case 2: queue(pending_, shared(plan_, items_)); break;
    case 3: queue(pending_, joins(plan_, items_)); break;
    case 4: queue(pending_, splits(plan_, items_)); break;
    case 5:
        if (asksNames(plan_))
            pending_.emplace_back(Names {});
        break;
    default: break;
    }
}

bool QuestionRun::next()
{
    while (pending_.empty()) {
        const int stage = stage_++;
        if (stage > 5)
            return false;
        fetch(stage);
    }
    step_ = std::move(pending_.front());
    pending_.pop_front();
    ++answered_;
    expected_ = std::max(expected_, answered_);
    return true;
}
