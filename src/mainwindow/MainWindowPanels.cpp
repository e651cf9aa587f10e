// The main window's columns beside the centre view: the step strip and the
// places bar on the leading side, the side list of planned folders in the side
// card. Both follow the run; the rows send the person's edits back to it.
#include "mainwindow/MainWindow.h"

#include "core/Clock.h"
#include "core/EventHub.h"
#include "core/L.h"
#include "design/VKLabel.h"
#include "panels/PlacesBar.h"
#include "panels/StepStrip.h"
#include "views/BucketRow.h"

#include <QFileInfo>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// A suggested folder's count: its ticked files still to move, and once the
// sort is done the files it took in, as the side list, the map and the done
// card say them. While that sort is being put back its files are still in
// their folders until the put-back returns, and the side list says so.
int suggestedCount(const TidyRun& run, const Bucket& bucket, const QHash<QUuid, int>& sorted)
{
    const bool sortStands = run.phase() == TidyRun::Phase::sorted || (run.phase() == TidyRun::Phase::undoing && !sorted.isEmpty());
    if (!sortStands)
        return run.includedCount(bucket);
    return sorted.value(bucket.id);
}

} // namespace

// ---- Panels -----------------------------------------------------------------------

void MainWindow::refreshPanels()
{
    using State = StepStrip::State;
    switch (run_.phase()) {
    case TidyRun::Phase::ready:
        if (run_.unsureCount() > 0)
            steps_->set({State::done, State::now, State::next}, run_.unsureCount());
        else
            steps_->set({State::done, State::done, State::now}, 0);
        break;
    case TidyRun::Phase::sorting:
    case TidyRun::Phase::undoing:
        steps_->set({State::done, State::done, State::now}, 0);
        break;
    case TidyRun::Phase::sorted:
        steps_->set({State::done, State::done, State::done}, 0);
        break;
    default:
        steps_->set({State::now, State::next, State::next}, 0);
        break;
    }
    // A finished sort's counts hold while it is shown and while it is put back.
    if (run_.phase() != TidyRun::Phase::sorted && run_.phase() != TidyRun::Phase::undoing)
        sortedCounts_.clear();

    const auto& folder = run_.folder();
    places_->setVisible(folder.has_value());
    if (!folder)
        return;
    std::vector<PlacesBar::Place> places;
    for (const MainFolder& place : chosenPlaces(*folder))
        places.push_back({place, std::nullopt});
    std::vector<PlacesBar::Suggested> buckets;
    for (const Bucket& bucket : run_.plan().buckets)
        if (bucket.isEnabled)
            buckets.push_back({bucket.id, bucket.name, bucket.symbol, suggestedCount(run_, bucket, sortedCounts_)});
    std::vector<PlacesBar::LeftAlone> leftAlone;
    for (const Scanner::Skipped& skipped : run_.skipped()) {
        if (leftAlone.size() == 8)
            break;
        leftAlone.push_back({QFileInfo(skipped.url).fileName(), PlacesBar::reasonWord(skipped.reason)});
    }
    places_->show(places, *folder, buckets, leftAlone, int(run_.skipped().size()));
}

// The standard folders come from the desktop's settings through the
// environment, whose lock the planner's threads take for every date they
// write: read on each refresh, they held the window while a thread that lost
// its core kept that lock.
const std::vector<MainFolder>& MainWindow::chosenPlaces(const QString& folder)
{
    if (!chosenPlaces_ || chosenPlacesFor_ != folder) {
        chosenPlaces_ = MainFolder::chosen();
        chosenPlacesFor_ = folder;
    }
    return *chosenPlaces_;
}

void MainWindow::watchPlaces()
{
    const auto forget = [this] { chosenPlaces_.reset(); };
    connect(&EventHub::shared(), &EventHub::foldersChanged, this, forget);
    connect(&EventHub::shared(), &EventHub::drivesChanged, this, forget);
}

// ---- Side folder list ------------------------------------------------------------

void MainWindow::rebuildBuckets()
{
    rebuildRows();
    refreshChrome();
}

void MainWindow::showBigPlanInTurns()
{
    // Each takes a good part of a frame with a big plan: together in one turn
    // they held the window for several frames. Each turn books the next when it
    // is done, so the window paints and its timers run in between; a plan that
    // comes meanwhile is the one they show.
    if (std::exchange(bigPlanPending_, true))
        return;
    Clock::shared().after(1, this, [this] {
        rebuildRows();
        Clock::shared().after(1, this, [this] {
            bigPlanPending_ = false;
            refreshChrome();
            refreshCentreSoon();
        });
    });
}

void MainWindow::rebuildRows()
{
    for (BucketRow* row : std::as_const(bucketRows_))
        delete row;
    bucketRows_.clear();
    int at = 0;
    for (const Bucket& bucket : run_.plan().buckets) {
        auto* row = new BucketRow(bucket, run_.includedCount(bucket));
        row->setObjectName(QStringLiteral("bucketRow"));
        const QPointer<MainWindow> self(this);
        row->onRename = [self](const QUuid& id, const QString& name) { if (self) self->renameBucket(id, name); };
        row->onToggle = [self](const QUuid& id) { if (self) self->toggleBucket(id); };
        row->onHover = [self](const std::optional<QUuid>& id) { if (self) self->centreView(self->shownMode()).spotlight(id); };
        bucketStack_->insertWidget(at++, row);
        bucketRows_.insert(bucket.id, row);
    }
    // An empty list reads as broken without a word on why.
    delete noBuckets_;
    noBuckets_ = nullptr;
    if (run_.folder() && run_.plan().buckets.empty()) {
        auto* line = VKLabel(L::t(QStringLiteral("No folders to make here."), QStringLiteral("لا مجلدات لإنشائها هنا.")),
            VKType::body(), VK::text2());
        line->setObjectName(QStringLiteral("noBuckets"));
        line->setTextFormat(Qt::PlainText);
        line->setContentsMargins(4, 8, 4, 0);
        bucketStack_->insertWidget(0, line);
        noBuckets_ = line;
    }
}

void MainWindow::toggleBucket(const QUuid& toggled)
{
    const QUuid bucketID = toggled;
    if (!run_.toggleBucket(bucketID))
        return;
    for (const Bucket& bucket : run_.plan().buckets)
        if (BucketRow* row = bucketRows_.value(bucket.id))
            row->update(bucket, run_.includedCount(bucket));
    refreshChrome();
}

void MainWindow::toggleItem(const QUuid& toggled)
{
    // A copy: the view that reported the id may rebuild its rows while the run changes.
    const QUuid fileID = toggled;
    if (!run_.toggleItem(fileID))
        return;
    for (const Bucket& bucket : run_.plan().buckets)
        if (std::find(bucket.itemIDs.begin(), bucket.itemIDs.end(), fileID) != bucket.itemIDs.end())
            if (BucketRow* row = bucketRows_.value(bucket.id))
                row->setCount(run_.includedCount(bucket));
    refreshChrome();
}

void MainWindow::renameBucket(const QUuid& bucketID, const QString& name)
{
    run_.renameBucket(bucketID, name);
    // The row shows what the plan holds now, also when the name was refused.
    for (const Bucket& bucket : run_.plan().buckets)
        if (bucket.id == bucketID)
            if (BucketRow* row = bucketRows_.value(bucket.id))
                row->update(bucket, run_.includedCount(bucket));
}
