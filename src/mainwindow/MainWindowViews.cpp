#include "mainwindow/MainWindow.h"

#include "core/Clock.h"
#include "core/Defaults.h"
#include "design/Glass.h"
#include "design/TabSwitch.h"
#include "design/VKToast.h"
#include "panels/FolderBrowser.h"
#include "panels/HomeScreen.h"
#include "panels/PlanListView.h"
#include "panels/VaultLock.h"
#include "reading/Thumbnails.h"
#include "run/WorkPools.h"
#include "views/CloudView.h"
#include "views/FileListView.h"
#include "views/FolderMap.h"
#include "views/TileGrid.h"

#include <QFileInfo>
#include <QPointer>
#include <QSlider>
#include <QStackedWidget>

// The centre of the window: which view shows the plan, and what it is given to show.

namespace {

const QString viewModeSetting = QStringLiteral("viewMode");

} // namespace

void MainWindow::buildCentreViews()
{
    // The folder map is the default view; modes without a view of their own show the plain list.
    thumbnails_ = std::make_unique<Thumbnails>(run_.pools().pool(WorkPools::Pool::thumbnails), Thumbnails::PreviewGenerator {}, run_.remotePictures);
    auto map = std::make_unique<FolderMap>();
    map->setThumbnails(thumbnails_.get());
    setCentreView(ViewMode::graph, std::move(map));
    auto list = std::make_unique<PlanListView>();
    list->setThumbnails(thumbnails_.get());
    setCentreView(ViewMode::list, std::move(list));
    auto browser = std::make_unique<FolderBrowser>(run_.journal());
    browser->openFolder = [this]() -> std::optional<QString> { return run_.remoteAccount() ? std::nullopt : run_.folder(); };
    // Its renames, new folders and drops are journaled: Undo finds them there.
    browser->onChanged = [self = QPointer<MainWindow>(this)](const Batch&) { if (self) self->refreshChrome(); };
    browser->onLock = [self = QPointer<MainWindow>(this)](const QStringList& files) {
        QList<VaultLock::Source> sources;
        for (const QString& file : files)
            sources << VaultLock::Source::file(file);
        VaultLock::lock(sources, self);
    };
    setCentreView(ViewMode::folder, std::move(browser));
    auto boxes = std::make_unique<CloudView>();
    boxes->setThumbnails(thumbnails_.get());
    setCentreView(ViewMode::cloud, std::move(boxes));
    auto grid = std::make_unique<TileGrid>();
    grid->setThumbnails(thumbnails_.get());
    setCentreView(ViewMode::grid, std::move(grid));
}

QRect MainWindow::toastRoom()
{
    if (home_ && home_->isVisible())
        return home_->noticeRoom(this);
    if (!gridCard_ || !gridCard_->isVisible())
        return {};
    constexpr int gap = 20;
    QRect room(gridCard_->mapTo(this, QPoint(0, 0)), gridCard_->size());
    int bottom = room.bottom() + 1 - gap;
    auto* map = shownMode() == ViewMode::graph ? dynamic_cast<FolderMap*>(&centreView(ViewMode::graph)) : nullptr;
    if (map && map->isVisible() && !map->captionShown().isEmpty())
        bottom = std::min(bottom, map->mapTo(this, map->captionGeometry().topLeft()).y() - 12);
    room.setBottom(std::max(room.top(), bottom - 1));
    return room;
}

ViewMode MainWindow::viewMode() const
{
    return ViewModes::fromRaw(Defaults::standard().string(viewModeSetting).value_or(QString()));
}

void MainWindow::setViewMode(ViewMode mode)
{
    Defaults::standard().setString(viewModeSetting, ViewModes::rawValue(mode));
    applyViewMode();
    refreshChrome();
}

ViewMode MainWindow::shownMode() const
{
    // The live folder works on local folders only.
    if (run_.remoteAccount() && viewMode() == ViewMode::folder)
        return ViewMode::graph;
    return viewMode();
}

void MainWindow::setCentreView(ViewMode mode, std::unique_ptr<CentreView> view)
{
    if (!view)
        return;
    view->onToggleItem = [self = QPointer<MainWindow>(this)](const QUuid& id) { if (self) self->toggleItem(id); };
    view->onToggleBucket = [self = QPointer<MainWindow>(this)](const QUuid& id) { if (self) self->toggleBucket(id); };
    view->onOpenFolder = [self = QPointer<MainWindow>(this)](const QString& folder) { if (self) self->open(folder); };
    view->onCheckItems = [self = QPointer<MainWindow>(this)](const QList<QUuid>& ids) { if (self) self->checkFiles(ids); };
    view->onHoverBucket = [self = QPointer<MainWindow>(this)](const std::optional<QUuid>& id) {
        if (self)
            self->centreView(self->shownMode()).spotlight(id);
    };
    view->setScale(sizeSlider_->value() / 100.0);
    auto& slot = views_[mode];
    if (slot && slot->widget())
        centre_->removeWidget(slot->widget());
    slot = std::move(view);
    applyViewMode();
}

CentreView& MainWindow::centreView(ViewMode mode)
{
    const auto found = views_.find(mode);
    if (found != views_.end() && found->second)
        return *found->second;
    return *plainList_;
}

void MainWindow::applyViewMode(bool drawSoon)
{
    const ViewMode mode = shownMode();
    viewSwitch_->setEnabled(!run_.remoteAccount(), ViewModes::segment(ViewMode::folder));
    viewSwitch_->setSelectedSegment(ViewModes::segment(mode));
    CentreView& view = centreView(mode);
    if (view.onToggleItem == nullptr) // the plain list stands in for every mode
        view.onToggleItem = [self = QPointer<MainWindow>(this)](const QUuid& id) { if (self) self->toggleItem(id); };
    QWidget* widget = view.widget();
    if (centre_->indexOf(widget) < 0)
        centre_->addWidget(widget);
    centre_->setCurrentWidget(widget);
    sizer_->setVisible(run_.folder() && mode != ViewMode::folder);
    if (drawSoon)
        refreshCentreSoon();
    else
        refreshCentre(true);
}

CentreState MainWindow::centreState() const
{
    CentreState state;
    if (const auto& folder = run_.folder())
        state.folderName = run_.remoteAccount() ? run_.remoteAccount()->label : QFileInfo(*folder).fileName();
    state.items = &run_.items();
    state.fileOf = [&run = run_](const QUuid& id) { return run.item(id); };
    state.plan = &run_.plan();
    state.away = run_.movedAway();
    state.filled = run_.movedAway() - run_.movedToDuplicates();
    // While reading, before the first plan, the map keeps the score it shows;
    // a folder with nothing to sort, or all sorted, shows its own.
    const TidyRun::Phase phase = run_.phase();
    const bool planless = run_.plan().buckets.empty() && !run_.presentFiles().empty() && phase != TidyRun::Phase::planning
        && phase != TidyRun::Phase::ready && phase != TidyRun::Phase::sorted;
    if (run_.hasScore() && !planless)
        state.score = run_.lastScore();
    return state;
}

void MainWindow::refreshCentreSoon()
{
    if (centrePending_)
        return;
    centrePending_ = true;
    Clock::shared().after(1, this, [this] {
        if (centrePending_)
            refreshCentre(true);
    });
}

void MainWindow::refreshCentre(bool full)
{
    // A refresh while a whole new plan waits to be drawn draws it.
    full = full || centrePending_;
    centrePending_ = false;
    CentreView& view = centreView(shownMode());
    const CentreState state = centreState();
    if (full)
        view.show(state);
    else
        view.refresh(state);
}

// ---- The map's caption ---------------------------------------------------------

std::optional<QString> MainWindow::phaseWords() const
{
    switch (run_.phase()) {
    case TidyRun::Phase::empty:
        return QString();
    case TidyRun::Phase::sorted:
        return std::nullopt; // the finished sort says how it went
    case TidyRun::Phase::ready:
        // Deciding first, while files wait for the person; then what Zuro will do.
        if (run_.unsureCount() > 0)
            return unsureButton_->label();
        return sortButton_->label();
    case TidyRun::Phase::reading:
    case TidyRun::Phase::planning:
    case TidyRun::Phase::sorting:
    case TidyRun::Phase::undoing:
        return sortButton_->label();
    }
    return std::nullopt;
}

bool MainWindow::captionTakesLines(TidyRun::Phase phase)
{
    // Moving files is told by the files flying; a line said before would be stale there.
    return phase == TidyRun::Phase::reading || phase == TidyRun::Phase::planning || phase == TidyRun::Phase::ready
        || phase == TidyRun::Phase::sorted;
}

void MainWindow::speakPhase()
{
    // Lines said before the change join the feed; the caption is the new phase's.
    flushFeed();
    phaseCaption_ = phaseWords();
    if (phaseCaption_) {
        centreView(ViewMode::graph).speak(*phaseCaption_);
        VKToast::keepInRoom(this); // a toast stands above the caption, never on it
    }
}

void MainWindow::keepPhaseCaption()
{
    if (!phaseCaption_ || run_.phase() != TidyRun::Phase::ready)
        return;
    const std::optional<QString> words = phaseWords();
    if (words && *words != *phaseCaption_) {
        phaseCaption_ = words;
        centreView(ViewMode::graph).speak(*words);
        VKToast::keepInRoom(this);
    }
}

