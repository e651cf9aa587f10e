// The main window while files move: Zuro with its flights and now-doing line,
// the done card, copies into "Duplicates" and undo. The run does the moving;
// the window only shows it, and every hook holds the window weakly.
#include "mainwindow/MainWindow.h"

#include "mainwindow/DoneCard.h"

#include "core/Clock.h"
#include "core/L.h"
#include "design/Card.h"
#include "design/Glass.h"
#include "design/VK.h"
#include "design/VKAlert.h"
#include "design/VKEmptyState.h"
#include "design/VKLabel.h"
#include "design/VKMotion.h"
#include "design/VKToast.h"
#include "design/VKType.h"
#include "moves/JournalWatch.h"
#include "moves/Mover.h"
#include "moves/Savings.h"
#include "panels/NowDoingLine.h"
#include "planning/Duplicates.h"
#include "platform/FileManager.h"
#include "sheets/DuplicatesSheet.h"
#include "views/BucketRow.h"
#include "views/FolderMap.h"
#include "views/MapOverlay.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QLoggingCategory>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <optional>

namespace {

Q_LOGGING_CATEGORY(lcWindowMoves, "com.varnok.tresk.window")

constexpr qint64 doneStaysMs = 9000;
// A warning that says what went wrong stays long enough to be read.
constexpr double warningSeconds = 10.0;
// How long the view waits before the files come home when it has no flights:
// the map runs its own rewind, the others give their tiles a moment to open.
qint64 returnDelayMs(ViewMode mode)
{
    if (VKMotion::isStill())
        return 0;
    switch (mode) {
    case ViewMode::graph:
        return 1600;
    case ViewMode::list:
        return 0;
    case ViewMode::cloud:
        return 550;
    case ViewMode::grid:
    case ViewMode::folder:
        return 500;
    }
    return 0;
}

} // namespace

DoneCard* MainWindow::buildDoneCard()
{
    doneCard_ = new DoneCard;
    connect(doneCard_, &DoneCard::undoRequested, this, &MainWindow::undoPressed);
    connect(doneCard_, &DoneCard::showRequested, this, &MainWindow::showInFinder);
    connect(doneCard_, &DoneCard::closeRequested, this, &MainWindow::dismissDone);
    connect(doneCard_, &DoneCard::closed, this, &MainWindow::refreshChrome);
    return doneCard_;
}

// The card goes by itself after a while, but never from under the pointer:
// a press meant for its buttons would land on the map behind it.
void MainWindow::closeDoneWhenDue(const QUuid& batch)
{
    const QPointer<MainWindow> self(this);
    Clock::shared().after(doneStaysMs, this, [self, batch] {
        if (!self || !self->run_.lastBatch() || self->run_.lastBatch()->id != batch || self->run_.phase() != TidyRun::Phase::sorted)
            return;
        if (self->doneCard_->isShown() && self->doneCard_->underMouse())
            self->closeDoneWhenDue(batch);
        else
            self->dismissDone();
    });
}

void MainWindow::observeMoves()
{
    connect(&run_, &TidyRun::fileMoved, this, [this](const QUuid& id) {
        if (run_.phase() == TidyRun::Phase::sorting)
            landed(id);
    });
    connect(&run_, &TidyRun::sortFinished, this, &MainWindow::sortFinished);
    connect(&run_, &TidyRun::undoStarted, this, [this](qint64 total) {
        doneCard_->hide();
        nowDoing_->start(total, L::t(QStringLiteral("Putting back"), QStringLiteral("يعيد إلى المكان")));
    });
    connect(&run_, &TidyRun::undoFinished, this, &MainWindow::undoFinished);
    connect(&run_, &TidyRun::duplicatesMoved, this, [this](int moved) {
        refreshCentre(true);
        for (const Bucket& bucket : run_.plan().buckets)
            if (BucketRow* row = bucketRows_.value(bucket.id))
                row->setCount(run_.includedCount(bucket));
        refreshChrome();
        // Only copies that really moved: nothing to show or undo otherwise.
        if (moved > 0 && onDuplicatesMoved)
            onDuplicatesMoved();
    });
    connect(&run_, &TidyRun::sortFailed, this, &MainWindow::sortFailed);
    // An undo typed in a terminal or made in the activity window: a sorted
    // folder whose batch went back is shown as it now is.
    auto* journal = new JournalWatch(run_.journal(), this);
    connect(journal, &JournalWatch::changed, this, [this] { run_.checkLastBatch(); });
    connect(&run_, &TidyRun::presented, this, [this] {
        if (const auto notice = run_.takeCutShortNotice()) {
            qCInfo(lcWindowMoves) << "told of a sort cut off after a crash in" << run_.folder().value_or(QString());
            // Once the folder's view stands in the window, so the warning
            // stands over the map it speaks about.
            QTimer::singleShot(0, this, [this, text = *notice] { VKToast::show(text, VKTone::warn, this, warningSeconds); });
        }
    });
}

// ---- Zuro ---------------------------------------------------------------------

void MainWindow::sortPressed()
{
    if (!run_.sort())
        return;
    // A second sort of the files the first left behind: its card goes.
    doneCard_->hide();
    aiRow_->hide();
    // The side list keeps its folders; their counts climb from zero as files land.
    rowCounts_.clear();
    landedRows_.clear();
    for (BucketRow* row : std::as_const(bucketRows_))
        row->setCount(0);
}

void MainWindow::landed(const QUuid& id)
{
    const auto bucket = landingBucket_.constFind(id);
    if (bucket == landingBucket_.constEnd())
        return;
    ++rowCounts_[*bucket];
    // Files land hundreds at a time: each folder's count is shown once per
    // turn of the event loop, not once per file.
    const bool posted = !landedRows_.isEmpty();
    landedRows_.insert(*bucket);
    if (!posted)
        QMetaObject::invokeMethod(this, &MainWindow::showLanded, Qt::QueuedConnection);
}

void MainWindow::showLanded()
{
    for (const QUuid& bucket : std::as_const(landedRows_))
        if (BucketRow* row = bucketRows_.value(bucket))
            row->setCount(rowCounts_.value(bucket));
    landedRows_.clear();
}

std::optional<QPointF> MainWindow::landingPoint(const QUuid& bucketID) const
{
    const BucketRow* row = bucketRows_.value(bucketID);
    if (!row || !row->isVisible())
        return std::nullopt;
    return QPointF(row->mapTo(root_, row->rect().center()));
}

// Tiles and boxes lend their pictures to the overlay; the map flies its own dots.
std::vector<Flight::Trip> MainWindow::viewTrips(const TidyRun::Motion& motion)
{
    std::vector<Flight::Trip> trips;
    if (shownMode() == ViewMode::graph)
        return trips;
    CentreView& view = centreView(shownMode());
    QWidget* widget = view.widget();
    if (!widget || !widget->isVisible())
        return trips;
    for (const QUuid& id : motion.ids) {
        const auto start = view.flightStart(id);
        if (!start || start->picture.isNull())
            continue;
        const QUuid bucketID = motion.bucketFor.value(id);
        std::optional<QPointF> end = landingPoint(bucketID);
        if (const auto landing = view.flightLanding(id, bucketID))
            end = QPointF(widget->mapTo(root_, landing->point.toPoint()));
        if (!end)
            continue;
        Flight::Trip trip;
        trip.image = start->picture;
        trip.start = QRectF(QPointF(widget->mapTo(root_, start->rect.topLeft().toPoint())), start->rect.size());
        trip.end = *end;
        if (const Bucket* bucket = run_.plan().bucket(bucketID))
            trip.color = VK::bucketColor(*bucket);
        trip.id = id;
        trips.push_back(std::move(trip));
    }
    return trips;
}

void MainWindow::animate(const TidyRun::Motion& motion, std::function<void()> done)
{
    const QPointer<MainWindow> self(this);
    const bool back = motion.kind == TidyRun::Motion::Kind::undo;
    if (motion.kind == TidyRun::Motion::Kind::sort) {
        nowDoing_->start(motion.total, L::t(QStringLiteral("Sorting"), QStringLiteral("يرتّب")));
        landingBucket_ = motion.bucketFor;
    }
    const auto counter = motion.counter;
    std::function<qint64()> finished;
    if (counter)
        finished = [counter] { return counter->value(); };
    const std::vector<QUuid> ids = motion.ids;
    auto words = [self, back](const QUuid& id) {
        return back ? self->run_.backWords(id) : self->run_.sortWords(id);
    };
    if (!makeTrips && shownMode() == ViewMode::graph && motion.kind != TidyRun::Motion::Kind::duplicates) {
        mapMotion(motion, std::move(finished), std::move(done));
        return;
    }
    std::vector<Flight::Trip> trips = makeTrips ? makeTrips(motion, back) : viewTrips(motion);

    if (!trips.empty()) {
        for (Flight::Trip& trip : trips)
            if (trip.id && motion.captions.contains(*trip.id)) {
                trip.oldName = motion.captions.value(*trip.id).first;
                trip.newName = motion.captions.value(*trip.id).second;
            }
        overlay_->fly(std::move(trips), back, finished,
            [self, words](const Flight::Trip& first, int launched, int) {
                if (self && first.id)
                    self->nowDoing_->show(words(*first.id), launched);
            },
            std::move(done));
        return;
    }
    if (back) {
        // Nothing flies: the view shows the files back after its own moment.
        Clock::shared().after(returnDelayMs(shownMode()), this, [done = std::move(done)] { done(); });
        return;
    }
    FlightOverlay::narrate(int(ids.size()), finished,
        [self, ids, words](int last, int launched, int) {
            if (self && last >= 0 && size_t(last) < ids.size())
                self->nowDoing_->show(words(ids[size_t(last)]), launched);
        },
        std::move(done), this);
}

// The map flies its own dots into their hubs, paced by the disk; on undo it
// rewinds and brings the dots back out of their hubs before the files settle.
void MainWindow::mapMotion(const TidyRun::Motion& motion, std::function<qint64()> finished, std::function<void()> done)
{
    CentreView& map = centreView(ViewMode::graph);
    if (motion.kind == TidyRun::Motion::Kind::undo) {
        map.rewind();
        map.release(motion.ids);
        Clock::shared().after(returnDelayMs(ViewMode::graph), this, [done = std::move(done)] { done(); });
        return;
    }
    const QPointer<MainWindow> self(this);
    // Without motion the map lets every file take off in one go, and only the
    // last name could ever be seen: the line is set once per turn of the event
    // loop with the newest take-off, not ten thousand times in a row.
    auto latest = std::make_shared<std::optional<std::pair<QUuid, int>>>();
    map.absorb(motion.ids, motion.captions, std::move(finished),
        [self, latest](const QUuid& id, int launched) {
            if (!self)
                return;
            const bool posted = latest->has_value();
            *latest = std::pair(id, launched);
            if (posted)
                return;
            QMetaObject::invokeMethod(
                self,
                [self, latest] {
                    if (!self || !latest->has_value())
                        return;
                    const auto [shown, count] = **latest;
                    latest->reset();
                    if (self->run_.phase() != TidyRun::Phase::sorting)
                        return; // the sort finished in the same turn: the line is closed

                    self->nowDoing_->show(self->run_.sortWords(shown), count);
                },
                Qt::QueuedConnection);
        },
        nullptr, std::move(done));
}

void MainWindow::sortFinished(const TidyRun::SortResult& result)
{
    nowDoing_->stop();
    landingBucket_.clear();
    landedRows_.clear(); // the finished counts below replace any not yet shown
    sortedCounts_ = result.counts;
    for (auto count = result.counts.cbegin(); count != result.counts.cend(); ++count)
        if (BucketRow* row = bucketRows_.value(count.key()))
            row->setCount(count.value());
    // The same plan with files gone: the views keep their folders in place.
    refreshCentre(false);
    CentreView& map = centreView(ViewMode::graph);
    map.showCounts(result.counts);
    if (shownMode() == ViewMode::graph)
        map.celebrate(result.after, Savings::seconds(result.batch));
    showScore();

    flushFeed(); // the lines said before the finish come before its caption
    centreView(shownMode()).speak(result.spoken);
    // The card carries the score; the map's own score panel would sit under it.
    if (auto* graph = dynamic_cast<FolderMap*>(&map)) {
        doneCard_->hideWhileShown(graph->hud());
        graph->setCoveredBy(doneCard_);
    }
    doneCard_->present(result, run_.plan().buckets);
    closeDoneWhenDue(result.batch.id);
    if (!result.trouble.isEmpty())
        VKToast::show(result.trouble, VKTone::warn, this, warningSeconds);
    refreshChrome();
}

void MainWindow::sortFailed(const QString& text)
{
    nowDoing_->stop();
    landingBucket_.clear();
    landedRows_.clear();
    // Nothing moved: every file is shown where it still is, the plan ready again.
    for (const Bucket& bucket : run_.plan().buckets)
        if (BucketRow* row = bucketRows_.value(bucket.id))
            row->setCount(run_.includedCount(bucket));
    refreshCentre(true);
    speakPhase(); // the plan is on screen again: the caption says so, the toast says why
    VKToast::show(text, VKTone::warn, this, warningSeconds);
    refreshChrome();
}

void MainWindow::dismissDone()
{
    doneCard_->dismiss();
}

bool MainWindow::isDoneShown() const { return doneCard_->isShown(); }

QString MainWindow::doneDetail() const { return doneCard_->detail(); }

void MainWindow::showInFinder()
{
    const auto& folder = run_.folder();
    if (!folder)
        return;
    dismissDone();
    if (run_.remoteAccount()) {
        const QUrl page = run_.remoteAccount()->provider.drivePage();
        if (page.scheme() == QLatin1String("https") || page.scheme() == QLatin1String("http"))
            openDrivePage(page);
        return;
    }
    // The file manager selects the folder; without one on the bus, the folder opens.
    if (!FileManager::showItems({*folder}))
        QDesktopServices::openUrl(QUrl::fromLocalFile(*folder));
}

// ---- Undo ---------------------------------------------------------------------------

void MainWindow::undoPressed()
{
    if (run_.isMoving())
        return;
    run_.undo();
}

void MainWindow::confirmUndo()
{
    const auto question = run_.undoQuestion();
    if (!question) {
        VKToast::show(L::t(QStringLiteral("There's nothing to undo."), QStringLiteral("لا يوجد ما يمكن التراجع عنه.")),
            QStringLiteral("arrow.uturn.backward.circle"), VK::text2(), this);
        return;
    }
    // The question is about the sort the card shows: the card steps aside
    // rather than stand half hidden under the alert, which stands in the
    // middle of the view it asks about, clear of the map's score.
    dismissDone();
    const QPointer<MainWindow> self(this);
    VKAlert::confirm(question->message, question->detail, L::t(QStringLiteral("Undo"), QStringLiteral("تراجع")),
        L::t(QStringLiteral("Cancel"), QStringLiteral("إلغاء")), false, this, [self](bool undo) {
            if (self && undo)
                self->undoPressed();
        },
        gridCard_);
}

void MainWindow::undoFinished(const TidyRun::UndoResult& result)
{
    nowDoing_->stop();
    doneCard_->hide();
    sortedCounts_.clear(); // the files are back: every count is the plan's again
    if (result.ours) {
        for (const Bucket& bucket : run_.plan().buckets)
            if (BucketRow* row = bucketRows_.value(bucket.id))
                row->setCount(run_.includedCount(bucket));
        refreshCentre(false);
        showScore();
    }
    refreshChrome();
}

// ---- Duplicates -----------------------------------------------------------------

void MainWindow::duplicatesPressed()
{
    const auto folder = run_.folder();
    if (!folder)
        return;
    const auto present = run_.presentShared();
    std::vector<DuplicateGroup> groups = Duplicates::find(*present);
    if (groups.empty())
        return;
    const QPointer<MainWindow> self(this);
    duplicates_ = DuplicatesSheet::open(this, std::move(groups), *present, [self, folder](const std::vector<DuplicateGroup>& chosen) {
        if (self && self->run_.folder() == folder)
            self->run_.moveDuplicates(chosen);
    }, thumbnails_.get());
}

void MainWindow::confirmDuplicates()
{
    if (duplicates_)
        duplicates_->movePressed();
}
