// The main window while files move: Zuro with its flights and now-doing line,
// the done card, copies into "Duplicates" and undo. The run does the moving;
// the window only shows it, and every hook holds the window weakly.
#include "mainwindow/MainWindow.h"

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
#include "moves/Mover.h"
#include "moves/Savings.h"
#include "panels/NowDoingLine.h"
#include "planning/Duplicates.h"
#include "platform/FileManager.h"
#include "sheets/DuplicatesSheet.h"
#include "views/BucketRow.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr qint64 doneStaysMs = 9000;
constexpr int legendColumns = 3;
constexpr int legendGroups = 6; // the biggest folders, the last one standing for all the others

QLabel* wrapping(const QFont& font, const VKColor& color, QWidget* parent)
{
    auto* label = new VKText(QString(), font, color, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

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

QWidget* MainWindow::buildDoneCard()
{
    doneCard_ = new Card(16);
    doneCard_->setObjectName(QStringLiteral("doneCard"));
    auto* column = new QVBoxLayout(doneCard_);
    column->setContentsMargins(18, 14, 18, 14);
    column->setSpacing(8);

    auto* top = new QHBoxLayout;
    auto* title = new VKText(L::t(QStringLiteral("Sorted"), QStringLiteral("رُتّبت")), VKType::heading(), VK::text(), doneCard_);
    title->setTextFormat(Qt::PlainText);
    auto* close = new GlassButton(QString(), false, doneCard_);
    close->setObjectName(QStringLiteral("doneClose"));
    close->setLabel(L::t(QStringLiteral("Close"), QStringLiteral("إغلاق")));
    close->setToolTip(L::t(QStringLiteral("Close this summary"), QStringLiteral("أغلق هذا الملخص")));
    close->setAccessibleName(close->toolTip());
    connect(close, &QAbstractButton::clicked, this, &MainWindow::dismissDone);
    top->addWidget(title, 1);
    top->addWidget(close);
    column->addLayout(top);

    doneDetail_ = wrapping(VKType::body(), VK::text(), doneCard_);
    doneDetail_->setObjectName(QStringLiteral("doneDetail"));
    column->addWidget(doneDetail_);

    auto* scoreRow = new QHBoxLayout;
    scoreRow->setSpacing(12);
    doneScore_ = new VKText(QString(), VKType::number(28, QFont::Bold), VK::ok(), doneCard_);
    doneScore_->setObjectName(QStringLiteral("doneScore"));
    doneScore_->setTextFormat(Qt::PlainText);
    // Room for "100" in either digits, so the count-up never clips.
    doneScore_->setMinimumWidth(QFontMetrics(doneScore_->font()).horizontalAdvance(QStringLiteral("1000")));
    doneScoreNote_ = wrapping(VKType::small(), VK::text2(), doneCard_);
    doneScoreNote_->setObjectName(QStringLiteral("doneScoreNote"));
    scoreRow->addWidget(doneScore_);
    scoreRow->addWidget(doneScoreNote_, 1);
    column->addLayout(scoreRow);

    doneLegend_ = new QWidget(doneCard_);
    doneLegend_->setObjectName(QStringLiteral("doneLegend"));
    new QGridLayout(doneLegend_);
    column->addWidget(doneLegend_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* undo = new GlassButton(L::t(QStringLiteral("Undo"), QStringLiteral("تراجع")), false, doneCard_);
    undo->setObjectName(QStringLiteral("doneUndo"));
    undo->setToolTip(L::t(QStringLiteral("Puts every file from this sort back where it was"), QStringLiteral("يعيد كل ملف من هذا الترتيب إلى مكانه")));
    undo->setAccessibleName(undo->toolTip());
    connect(undo, &QAbstractButton::clicked, this, &MainWindow::undoPressed);
    auto* finder = new GlassButton(L::t(QStringLiteral("Show in Finder"), QStringLiteral("اعرض في Finder")), false, doneCard_);
    finder->setObjectName(QStringLiteral("doneShow"));
    finder->setToolTip(L::t(QStringLiteral("Show the sorted folder in the file manager"), QStringLiteral("اعرض المجلد المرتب في مدير الملفات")));
    finder->setAccessibleName(finder->toolTip());
    connect(finder, &QAbstractButton::clicked, this, &MainWindow::showInFinder);
    buttons->addWidget(undo);
    buttons->addWidget(finder);
    column->addLayout(buttons);
    doneCard_->hide();
    return doneCard_;
}

// ---- Zuro ---------------------------------------------------------------------

void MainWindow::sortPressed()
{
    if (!run_.sort())
        return;
    // The side list keeps its folders; their counts climb from zero as files land.
    rowCounts_.clear();
    for (BucketRow* row : std::as_const(bucketRows_))
        row->setCount(0);
}

void MainWindow::landed(const QUuid& id)
{
    const Bucket* bucket = run_.plan().bucket(id);
    if (!bucket)
        return;
    if (BucketRow* row = bucketRows_.value(bucket->id))
        row->setCount(++rowCounts_[bucket->id]);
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
    if (motion.kind == TidyRun::Motion::Kind::sort)
        nowDoing_->start(motion.total, QStringLiteral("Sorting"));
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
    map.absorb(motion.ids, motion.captions, std::move(finished),
        [self](const QUuid& id, int launched) {
            if (self)
                self->nowDoing_->show(self->run_.sortWords(id), launched);
        },
        nullptr, std::move(done));
}

void MainWindow::sortFinished(const TidyRun::SortResult& result)
{
    nowDoing_->stop();
    for (auto count = result.counts.cbegin(); count != result.counts.cend(); ++count)
        if (BucketRow* row = bucketRows_.value(count.key()))
            row->setCount(count.value());
    refreshCentre(true);
    CentreView& map = centreView(ViewMode::graph);
    map.showCounts(result.counts);
    if (shownMode() == ViewMode::graph)
        map.celebrate(result.after, Savings::seconds(result.batch));
    refreshScore();

    doneDetail_->setText(result.detail);
    doneScore_->setText(L::n(result.before));
    doneScore_->setAccessibleName(L::t(QString::number(result.after) + QStringLiteral(" out of 100"), L::n(result.after) + QStringLiteral(" من 100")));
    VKMotion::countUp(doneScore_, result.after, [](double value) { return L::n(qRound(value)); }, 1.1);

    // The legend: the folders that received most, the rest together.
    std::vector<std::pair<QString, int>> groups;
    QColor colours[legendGroups];
    std::vector<const Bucket*> filled;
    for (const Bucket& bucket : run_.plan().buckets)
        if (result.counts.value(bucket.id) > 0)
            filled.push_back(&bucket);
    std::stable_sort(filled.begin(), filled.end(),
        [&](const Bucket* a, const Bucket* b) { return result.counts.value(a->id) > result.counts.value(b->id); });
    for (size_t i = 0; i < filled.size(); ++i) {
        const int count = result.counts.value(filled[i]->id);
        if (i + 1 < size_t(legendGroups) || filled.size() == size_t(legendGroups)) {
            colours[groups.size()] = VK::bucketColor(*filled[i]);
            groups.emplace_back(filled[i]->name.section(QStringLiteral(" / "), -1), count);
        } else if (groups.size() == size_t(legendGroups)) {
            groups.back().second += count;
        } else {
            colours[groups.size()] = QColor(VK::text3());
            groups.emplace_back(L::t(QStringLiteral("Other folders"), QStringLiteral("مجلدات أخرى")), count);
        }
    }
    const QString legendWord = L::t(QStringLiteral("Each dot is a file"), QStringLiteral("كل نقطة ملف"));
    doneScoreNote_->setText(result.before < result.after
            ? L::t(QStringLiteral("Your organising score after this sort, up from ") + QString::number(result.before) + QStringLiteral(". ") + legendWord
                      + QStringLiteral(", moving from where it was into its folder."),
                  QStringLiteral("نتيجة الترتيب بعد هذا الترتيب، ارتفعت من ") + L::n(result.before) + QStringLiteral(". ") + legendWord
                      + QStringLiteral("، تنتقل من مكانها إلى مجلدها."))
            : L::t(QStringLiteral("Your organising score after this sort. ") + legendWord + QStringLiteral(", moving from where it was into its folder."),
                  QStringLiteral("نتيجة الترتيب بعد هذا الترتيب. ") + legendWord + QStringLiteral("، تنتقل من مكانها إلى مجلدها.")));
    auto* grid = static_cast<QGridLayout*>(doneLegend_->layout());
    while (QLayoutItem* item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(6);
    grid->setContentsMargins(0, 0, 0, 0);
    for (size_t i = 0; i < groups.size(); ++i) {
        auto* entry = new QWidget(doneLegend_);
        auto* row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        auto* swatch = new QWidget(entry);
        swatch->setFixedSize(10, 10);
        swatch->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(colours[i].name()));
        auto* name = new VKText(groups[i].first, VKType::label(), VK::text(), entry);
        name->setTextFormat(Qt::PlainText);
        name->setWordWrap(true);
        name->setMaximumWidth(120);
        auto* count = new VKText(L::n(groups[i].second), VKType::number(12, QFont::DemiBold), VK::text2(), entry);
        count->setTextFormat(Qt::PlainText);
        row->addWidget(swatch);
        row->addWidget(name);
        row->addWidget(count);
        row->addStretch(1);
        entry->setToolTip(groups[i].first + QStringLiteral(": ") + L::files(groups[i].second));
        grid->addWidget(entry, int(i) / legendColumns, int(i) % legendColumns);
    }

    centreView(shownMode()).speak(result.spoken);
    doneDismissed_ = false;
    doneCard_->show();
    if (!VKMotion::isStill()) {
        VKMotion::enter(doneCard_);
        VKMotion::flash(doneCard_, VK::ok());
    }
    const QPointer<MainWindow> self(this);
    const QUuid batch = result.batch.id;
    Clock::shared().after(doneStaysMs, this, [self, batch] {
        if (self && self->run_.lastBatch() && self->run_.lastBatch()->id == batch && self->run_.phase() == TidyRun::Phase::sorted)
            self->dismissDone();
    });
    if (!result.failed.empty()) {
        const qint64 failed = qint64(result.failed.size());
        VKToast::show(L::t((failed == 1 ? QStringLiteral("1 file") : QString::number(failed) + QStringLiteral(" files"))
                               + QStringLiteral(" couldn't be moved and stayed where they were."),
                          L::files(failed) + QStringLiteral(" تعذّر نقلها وبقيت في مكانها.")),
            VKTone::warn, this);
    }
    refreshChrome();
}

void MainWindow::dismissDone()
{
    if (doneCard_->isHidden())
        return;
    doneDismissed_ = true;
    const QPointer<MainWindow> self(this);
    VKMotion::fade(doneCard_, 0, VKMotion::isStill() ? 0 : 0.25, [self] {
        if (!self)
            return;
        self->doneCard_->hide();
        VKMotion::fade(self->doneCard_, 1, 0);
        self->refreshChrome();
    });
}

bool MainWindow::isDoneShown() const { return !doneCard_->isHidden(); }

QString MainWindow::doneDetail() const { return doneDetail_->text(); }

void MainWindow::showInFinder()
{
    const auto& folder = run_.folder();
    if (!folder)
        return;
    dismissDone();
    if (run_.remoteAccount())
        return; // no drive can be linked yet, so there is no drive page to open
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
    const QPointer<MainWindow> self(this);
    VKAlert::confirm(question->message, question->detail, L::t(QStringLiteral("Undo"), QStringLiteral("تراجع")),
        L::t(QStringLiteral("Cancel"), QStringLiteral("إلغاء")), false, this, [self](bool undo) {
            if (self && undo)
                self->undoPressed();
        });
}

void MainWindow::undoFinished(const TidyRun::UndoResult& result)
{
    nowDoing_->stop();
    doneCard_->hide();
    if (result.ours) {
        for (const Bucket& bucket : run_.plan().buckets)
            if (BucketRow* row = bucketRows_.value(bucket.id))
                row->setCount(run_.includedCount(bucket));
        refreshCentre(true);
        refreshScore();
    }
    refreshChrome();
}

// ---- Duplicates -----------------------------------------------------------------

void MainWindow::duplicatesPressed()
{
    const auto folder = run_.folder();
    if (!folder)
        return;
    const std::vector<DariVado> present = run_.presentFiles();
    std::vector<DuplicateGroup> groups = Duplicates::find(present);
    if (groups.empty())
        return;
    const QPointer<MainWindow> self(this);
    duplicates_ = DuplicatesSheet::open(this, std::move(groups), present, [self, folder](const std::vector<DuplicateGroup>& chosen) {
        if (self && self->run_.folder() == folder)
            self->run_.moveDuplicates(chosen);
    }, thumbnails_.get());
}

void MainWindow::confirmDuplicates()
{
    if (duplicates_)
        duplicates_->movePressed();
}
