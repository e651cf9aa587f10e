#include "mainwindow/MainWindow.h"
#include "mainwindow/WindowFixture.h"
#include "planning/Remembered.h"

#include "common/TestSupport.h"
#include "core/Clock.h"
#include "core/Defaults.h"
#include "core/L.h"
#include "design/Glass.h"
#include "design/VKAlert.h"
#include "design/VKType.h"
#include "design/VK.h"
#include "design/VKMotion.h"
#include "mainwindow/Tours.h"
#include "moves/Journal.h"
#include "panels/NowDoingLine.h"
#include "panels/PlacesBar.h"
#include "panels/StepStrip.h"
#include "design/VKLabel.h"
#include "design/VKRow.h"
#include "reading/AnalysisCache.h"
#include "run/WorkPools.h"
#include "sheets/QuestionsSheet.h"
#include "views/BucketRow.h"
#include "views/FolderMap.h"
#include "views/MapOverlay.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QWindow>
#include <QPainter>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

using TestSupport::waitFor;

using TestSupport::contents;

QString screenshotFolder()
{
    return TestSupport::screenshotFolder(QStringLiteral("mainwindow"));
}

// The real window over a real run on real files in a temporary folder.
class WindowMovesTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        makeRun();
        QObject::connect(run.get(), &TidyRun::phaseChanged, [this](TidyRun::Phase phase) { phases.push_back(phase); });
        makeWindow();
    }
    QString messy(const QString& name = QStringLiteral("Messy"))
    {
        return folderWith(name, {{"shopping list.txt", "eggs, milk, bread"}, {"meeting notes.txt", "Agenda for Tuesday: budget and hiring"},
            {"report.txt", "Quarterly report for the board"}, {"report copy.txt", "Quarterly report for the board"},
            {"backup.zip", QByteArray(300, 'z')}, {"photos.zip", QByteArray(500, 'p')}});
    }
    void shoot(const QString& name)
    {
        QApplication::processEvents();
        // Motion runs on the real clock: rows, pills and hubs finish coming in before the picture.
        QElapsedTimer settling;
        settling.start();
        waitFor([&] { return settling.elapsed() > 1200; });
        shootWindow(QStringLiteral("mainwindow"), name);
    }

    std::vector<TidyRun::Phase> phases;
};

TEST_F(WindowMovesTest, ZuroThenUndoThroughTheWindowMovesEveryFileAndPutsEachBackByteForByte)
{
    for (const bool still : {false, true}) {
        SCOPED_TRACE(still ? "reduced motion" : "with flights");
        Defaults::standard().set(VKMotion::reduceMotionKey, still);
        const QString folder = messy(still ? QStringLiteral("Still") : QStringLiteral("Moving"));
        const auto before = contents(folder);
        phases.clear();
        openReady(folder);
        EXPECT_NE(std::find(phases.begin(), phases.end(), TidyRun::Phase::planning), phases.end());
        EXPECT_EQ(phases.back(), TidyRun::Phase::ready);
        bool suggested = false;
        for (const TidyRun::Line& line : run->lines())
            suggested = suggested || line.text == QStringLiteral("Suggested %1 folders").arg(run->plan().buckets.size());
        EXPECT_TRUE(suggested);
        const auto planned = run->movesInside();
        ASSERT_FALSE(planned.empty());

        click(QStringLiteral("sortButton"));
        EXPECT_EQ(run->phase(), TidyRun::Phase::sorting);
        ASSERT_TRUE(waitFor([this] { return run->phase() == TidyRun::Phase::sorted; }));
        QApplication::processEvents();
        EXPECT_TRUE(window->isDoneShown());
        const auto batch = run->lastBatch();
        ASSERT_TRUE(batch);
        EXPECT_EQ(batch->title, QStringLiteral("Sorted ") + QFileInfo(folder).fileName());
        EXPECT_EQ(window->doneDetail().toStdString(),
            QStringLiteral("%1 files moved into %2 folders, saving you about 1 min. Nothing was deleted, and Undo puts everything back.")
                .arg(planned.size())
                .arg(run->plan().buckets.size())
                .toStdString());
        for (const VizeVuzi::Move& move : planned)
            EXPECT_EQ(TestSupport::readFile(move.folder + QLatin1Char('/') + move.name), before.at(move.item.name()));
        // The side rows show what each folder received.
        for (const Bucket& bucket : run->plan().buckets)
            EXPECT_EQ(window->bucketRows().value(bucket.id)->countText(), L::n(qint64(bucket.itemIDs.size())))
                << bucket.name.toStdString();

        // The map says so in its caption, and stops saying so once the files go back.
        auto* map = dynamic_cast<FolderMap*>(&window->centreView(ViewMode::graph));
        ASSERT_TRUE(map);
        ASSERT_EQ(window->shownMode(), ViewMode::graph);
        EXPECT_TRUE(waitFor([map] { return map->captionShown().startsWith(QStringLiteral("All tidy. ")); }, 3000))
            << map->captionShown().toStdString();

        click(QStringLiteral("undoButton"));
        EXPECT_FALSE(map->captionShown().contains(QStringLiteral("All tidy"))) << "while putting back";
        ASSERT_TRUE(waitFor([this] { return run->phase() == TidyRun::Phase::ready; }));
        QApplication::processEvents();
        EXPECT_FALSE(window->isDoneShown());
        EXPECT_FALSE(map->captionShown().contains(QStringLiteral("All tidy"))) << map->captionShown().toStdString();
        EXPECT_EQ(contents(folder), before);
        EXPECT_TRUE(run->movedAway().isEmpty());
    }
}

// While a sort is put back its files are still in their folders until the
// put-back returns: the places bar, the side list and the status line all say
// so, and once the files are back they all count the plan again.
TEST_F(WindowMovesTest, WhilePuttingBackThePlacesBarAndTheSideListCountTheSameFiles)
{
    openReady(messy());
    click(QStringLiteral("sortButton"));
    ASSERT_TRUE(waitFor([this] { return run->phase() == TidyRun::Phase::sorted; }));
    QApplication::processEvents();
    const qint64 moved = run->movedAway().size();
    ASSERT_GT(moved, 0);

    auto* places = window->findChild<PlacesBar*>();
    ASSERT_TRUE(places);
    auto countsAgree = [&](const char* when) {
        SCOPED_TRACE(when);
        int rows = 0;
        for (BucketRow* row : window->findChildren<BucketRow*>()) {
            rows += row->count();
            bool listed = false;
            for (VKRow* place : places->rows()) {
                if (place->titleLabel()->text() == row->name() && place->trailingLabel()) {
                    listed = true;
                    EXPECT_EQ(place->trailingLabel()->text(), L::n(row->count())) << row->name().toStdString();
                }
            }
            EXPECT_TRUE(listed) << row->name().toStdString();
        }
        return rows;
    };

    // The moves' one thread is held, so the put-back waits before any file moves.
    QSemaphore hold;
    struct Release {
        QSemaphore& hold;
        ~Release() { hold.release(); }
    } release {hold};
    pools.pool(WorkPools::Pool::moves).start([&hold] { hold.acquire(); });
    click(QStringLiteral("undoButton"));
    ASSERT_EQ(run->phase(), TidyRun::Phase::undoing);
    QApplication::processEvents();
    EXPECT_EQ(countsAgree("putting back"), moved);
    auto* steps = window->findChild<StepStrip*>();
    ASSERT_TRUE(steps);
    EXPECT_EQ(steps->states(), (std::vector {StepStrip::State::done, StepStrip::State::done, StepStrip::State::now}));

    hold.release();
    ASSERT_TRUE(waitFor([this] { return run->phase() == TidyRun::Phase::ready && run->movedAway().isEmpty(); }));
    QApplication::processEvents();
    EXPECT_EQ(countsAgree("put back"), moved);
}

TEST_F(WindowMovesTest, DuplicatesKeepTheChosenCopyAndUndoRightAfterBringsTheOthersBack)
{
    const QString folder = messy();
    openReady(folder);
    EXPECT_EQ(find<GlassButton>(QStringLiteral("duplicatesButton"))->label(), QStringLiteral("Duplicates (1)"));
    click(QStringLiteral("duplicatesButton"));
    ASSERT_TRUE(window->attachedSheet());
    bool moved = false;
    window->onDuplicatesMoved = [&] { moved = true; };
    window->confirmDuplicates();
    ASSERT_TRUE(waitFor([&] { return moved; }));
    const QStringList inDuplicates = QDir(folder + QStringLiteral("/Duplicates")).entryList(QDir::Files);
    ASSERT_EQ(inDuplicates.size(), 1);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/report.txt")) != QFile::exists(folder + QStringLiteral("/report copy.txt")));
    EXPECT_EQ(find<GlassButton>(QStringLiteral("duplicatesButton"))->label(), QStringLiteral("No duplicates"));

    click(QStringLiteral("undoButton"));
    ASSERT_TRUE(waitFor([this] { return run->phase() == TidyRun::Phase::ready && run->movedAway().isEmpty(); }));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/report.txt")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/report copy.txt")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/Duplicates")));
}

TEST_F(WindowMovesTest, UndoAsksFirstOnlyWhenThereIsSomethingToPutBack)
{
    const QString folder = messy();
    openReady(folder);
    window->confirmUndo(); // nothing sorted yet: a toast, no question
    EXPECT_FALSE(window->findChild<QMessageBox*>());
    click(QStringLiteral("sortButton"));
    ASSERT_TRUE(waitFor([this] { return run->phase() == TidyRun::Phase::sorted; }));
    window->confirmUndo();
    auto* alert = window->findChild<QMessageBox*>();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), QStringLiteral("Undo “Sorted Messy”?"));
    EXPECT_EQ(alert->informativeText(), QStringLiteral("%1 files go back where they were.").arg(run->lastBatch()->movedCount()));
}

// After a sort that left nothing behind, the map and the live folder still show
// where everything went; only the lists give way to "Nothing left to sort here".
TEST_F(WindowMovesTest, TheMapStaysAfterAFullSortWhileTheListsMakeWayForTheEmptyState)
{
    openReady(messy());
    click(QStringLiteral("sortButton"));
    ASSERT_TRUE(waitFor([this] { return run->phase() == TidyRun::Phase::sorted; }));
    ASSERT_EQ(run->presentCount(), 0);
    window->dismissDone();
    auto* allSorted = find<QWidget>(QStringLiteral("allSorted"));
    auto* centre = find<QWidget>(QStringLiteral("centre"));
    ASSERT_TRUE(allSorted && centre);
    const std::pair<ViewMode, bool> modes[] = {
        {ViewMode::graph, false}, {ViewMode::list, true}, {ViewMode::folder, false}, {ViewMode::grid, true}, {ViewMode::graph, false}};
    for (const auto& [mode, emptyState] : modes) {
        window->setViewMode(mode);
        ASSERT_TRUE(waitFor([&] { return !window->isDoneShown(); }));
        QApplication::processEvents();
        EXPECT_EQ(allSorted->isVisible(), emptyState) << ViewModes::rawValue(mode).toStdString();
        EXPECT_EQ(centre->isVisible(), !emptyState) << ViewModes::rawValue(mode).toStdString();
    }
}

// While the flights are still in the air, the side rows already count the
// files that landed: their counts are shown a turn after the landings, not lost.
TEST_F(WindowMovesTest, SideRowsCountLandedFilesBeforeTheSortFinishes)
{
    openReady(messy());
    const auto planned = run->movesInside();
    ASSERT_FALSE(planned.empty());
    std::function<void()> land;
    auto shown = run->animate;
    run->animate = [&](const TidyRun::Motion& motion, std::function<void()> done) {
        shown(motion, [] {});
        land = std::move(done);
    };
    size_t landed = 0;
    QObject::connect(run.get(), &TidyRun::fileMoved, window.get(), [&] { ++landed; });
    click(QStringLiteral("sortButton"));
    ASSERT_TRUE(waitFor([&] { return land && landed == planned.size(); }));
    QApplication::processEvents();
    EXPECT_EQ(run->phase(), TidyRun::Phase::sorting);
    for (const Bucket& bucket : run->plan().buckets)
        EXPECT_EQ(window->bucketRows().value(bucket.id)->countText(), L::n(qint64(bucket.itemIDs.size()))) << bucket.name.toStdString();
    land();
    run->animate = shown;
    ASSERT_TRUE(waitFor([this] { return run->phase() == TidyRun::Phase::sorted; }));
}

TEST_F(WindowMovesTest, PlanSortAndDoneScreenshotsLightAndDarkInBothLanguages)
{
    for (const bool arabic : {false, true}) {
        L::fixLanguageForRun(arabic);
        QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        window = std::make_unique<MainWindow>(*run);
        window->show();
        for (VK::Look look : {VK::Look::light, VK::Look::dark}) {
            VK::apply(look);
            const QString tag = QString(arabic ? QStringLiteral("ar-") : QStringLiteral("en-")) + (look == VK::Look::light ? QStringLiteral("light") : QStringLiteral("dark"));
            openReady(messy(QStringLiteral("Messy ") + tag));
            shoot(QStringLiteral("plan-") + tag);

            // Mid-sort: the flights are held until the picture is taken.
            std::function<void()> land;
            auto shown = run->animate;
            run->animate = [&](const TidyRun::Motion& motion, std::function<void()> done) {
                shown(motion, [] {});
                land = std::move(done);
            };
            click(QStringLiteral("sortButton"));
            ASSERT_TRUE(waitFor([&] { return land && window->nowDoing()->shownCount() >= 2; }));
            shoot(QStringLiteral("sorting-") + tag);
            land();
            run->animate = shown;
            ASSERT_TRUE(waitFor([this] { return run->phase() == TidyRun::Phase::sorted; }));
            // Every file moved: now the folder is sorted, and says so.
            auto* zuro = window->findChild<GlassButton*>(QStringLiteral("sortButton"));
            ASSERT_TRUE(zuro);
            EXPECT_EQ(zuro->label(), arabic ? QStringLiteral("رُتّبت") : QStringLiteral("Sorted"));
            EXPECT_FALSE(zuro->isEnabled());
            QElapsedTimer counting; // the score counts up
            counting.start();
            waitFor([&] { return counting.elapsed() > 1300; });
            shoot(QStringLiteral("done-") + tag);
            window->confirmUndo();
            auto* alert = window->findChild<QMessageBox*>();
            ASSERT_TRUE(alert);
            // The done card steps aside for the question about its sort.
            EXPECT_TRUE(waitFor([this] { return !window->isDoneShown(); }));
            QApplication::processEvents();
            // The alert is a window of its own, a card in the middle of the
            // view it asks about, clear of the header and of the map's score.
            const QPoint at = VKAlert::placeIn(alert, window.get());
            EXPECT_GE(at.y(), int(VKWindow::toolbarHeight)) << "the header stays in sight";
            auto* centre = window->findChild<QWidget*>(QStringLiteral("gridCard"));
            ASSERT_TRUE(centre);
            const QPoint middle = centre->mapTo(window.get(), centre->rect().center());
            EXPECT_NEAR(at.x() + alert->width() / 2, middle.x(), 3);
            EXPECT_NEAR(at.y() + alert->height() / 2, middle.y(), 3);
            auto* map = dynamic_cast<FolderMap*>(&window->centreView(ViewMode::graph));
            ASSERT_TRUE(map);
            const QRect score(map->hud()->mapTo(window.get(), QPoint()), map->hud()->size());
            EXPECT_FALSE(QRect(at, alert->size()).intersects(score)) << "the question covers the map's score";
            QPixmap picture = window->grab();
            {
                QPainter painter(&picture);
                painter.drawPixmap(at, alert->grab());
            }
            EXPECT_TRUE(picture.save(screenshotFolder() + QStringLiteral("/undo-question-") + tag + QStringLiteral(".png")));
            alert->reject();
            delete alert;
        }
        window.reset();
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
    L::fixLanguageForRun(false);
}

} // namespace

// Moving the copies away raises the score without a new plan; a sort after that
// which leaves the score where it is must not claim it went up.
TEST_F(WindowMovesTest, ASortThatLeavesTheScoreWhereItWasSaysNothingAboutUp)
{
    Defaults::standard().set(VKMotion::reduceMotionKey, true);
    const QString folder = messy();
    // Twelve loose files or more cost the most loose files can: one more or less changes nothing.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(TestSupport::writeFile(folder + QStringLiteral("/note %1.txt").arg(i), QStringLiteral("note %1").arg(i).toUtf8()));
    openReady(folder);
    click(QStringLiteral("duplicatesButton"));
    bool moved = false;
    window->onDuplicatesMoved = [&] { moved = true; };
    window->confirmDuplicates();
    ASSERT_TRUE(waitFor([&] { return moved; }));
    // One loose file fewer out of thirteen costs the same: only one file goes.
    const auto planned = run->movesInside();
    ASSERT_GT(planned.size(), size_t(1));
    for (size_t i = 1; i < planned.size(); ++i)
        ASSERT_TRUE(run->toggleItem(planned[i].item.id));
    ASSERT_EQ(run->movesInside().size(), size_t(1));
    const int unchanged = 70; // 100, less the thirty of the loose files, before the sort and after it

    click(QStringLiteral("sortButton"));
    ASSERT_TRUE(waitFor([this] { return run->phase() == TidyRun::Phase::sorted; }));
    QApplication::processEvents();
    ASSERT_EQ(run->lastScore(), unchanged);
    EXPECT_EQ(find<QLabel>(QStringLiteral("doneScore"))->text(), L::n(unchanged));
    EXPECT_EQ(find<QLabel>(QStringLiteral("doneScoreNote"))->text().toStdString(),
        "Your organising score after this sort. Each dot is a file, moving from where it was into its folder.");
    for (const TidyRun::Line& line : run->lines())
        EXPECT_FALSE(line.text.startsWith(QStringLiteral("Score up"))) << line.text.toStdString();
}

// The done card's Undo pressed with the mouse, as a person presses it: the
// press reaches the button and the files go back.
TEST_F(WindowMovesTest, TheDoneCardsUndoPressedWithTheMousePutsTheFilesBack)
{
    const QString folder = messy();
    const auto before = contents(folder);
    openReady(folder);
    click(QStringLiteral("sortButton"));
    ASSERT_TRUE(waitFor([this] { return run->phase() == TidyRun::Phase::sorted; }));
    ASSERT_TRUE(waitFor([this] { return window->isDoneShown(); }));
    auto* undo = find<GlassButton>(QStringLiteral("doneUndo"));
    ASSERT_TRUE(undo && undo->isVisible());
    // Motion runs on the real clock: the card finishes coming in first.
    QElapsedTimer settling;
    settling.start();
    waitFor([&] { return settling.elapsed() > 1500; });
    const QPoint centre = undo->mapTo(window.get(), undo->rect().center());
    QWidget* under = window->childAt(centre);
    EXPECT_TRUE(under == undo || undo->isAncestorOf(under)) << (under ? under->metaObject()->className() : "nothing") << " "
                                                            << (under ? under->objectName().toStdString() : "");
    // Through the window, which hands the press to whatever lies under it.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, QPointF(centre), window->mapToGlobal(QPointF(centre)), Qt::LeftButton,
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window->windowHandle(), &event);
    }
    ASSERT_TRUE(waitFor([this] { return run->phase() == TidyRun::Phase::ready; }));
    EXPECT_EQ(contents(folder), before);
}

// The done card sits clear of the map's score panel (hidden while the card
// carries the score) and of the notices at the foot, with its buttons whole.
TEST_F(WindowMovesTest, TheDoneCardCoversNothingAndShowsItsButtonsWhole)
{
    window->resize(1200, 800);
    openReady(messy());
    auto* map = dynamic_cast<FolderMap*>(&window->centreView(ViewMode::graph));
    ASSERT_TRUE(map && map->hud()->isVisible());
    click(QStringLiteral("sortButton"));
    ASSERT_TRUE(waitFor([this] { return run->phase() == TidyRun::Phase::sorted && window->isDoneShown(); }));
    QApplication::processEvents();
    EXPECT_FALSE(map->hud()->isVisible());
    auto* card = find<QWidget>(QStringLiteral("doneCard"));
    ASSERT_TRUE(card);
    EXPECT_LE(card->geometry().bottom(), card->parentWidget()->height() - 128);
    for (const char* name : {"doneUndo", "doneShow"}) {
        auto* button = find<QWidget>(QString::fromLatin1(name));
        ASSERT_TRUE(button);
        const QRect inCard(button->mapTo(card, QPoint(0, 0)), button->size());
        EXPECT_TRUE(card->rect().contains(inCard)) << name;
        EXPECT_GE(button->height(), button->sizeHint().height()) << name;
    }
    // No folder's name peeks out from under the card: a folder the card
    // hides has its name hidden too, and the others' names stand clear of it.
    QApplication::processEvents();
    const QRectF over(map->viewport()->mapFromGlobal(card->mapToGlobal(QPoint(0, 0))), QSizeF(card->size()));
    int hidden = 0;
    for (const QUuid& id : map->hubOrder()) {
        const auto hub = map->hubLook(id);
        ASSERT_TRUE(hub);
        const double rim = hub->radius * map->zoom();
        const QRectF disc(map->viewPoint(hub->position) - QPointF(rim, rim), QSizeF(2 * rim, 2 * rim));
        EXPECT_EQ(hub->labelShown, !over.contains(disc));
        hidden += !hub->labelShown;
        const QPointF at = map->viewPoint(hub->label);
        const QRectF named(at - QPointF(hub->labelSize.width(), hub->labelSize.height()) / 2, hub->labelSize + QSizeF(0, 16));
        EXPECT_FALSE(hub->labelShown && named.intersects(over)) << "a name stands under the done card";
    }
    EXPECT_GT(hidden, 0) << "the card stands over the constellation's middle";
    window->dismissDone();
    ASSERT_TRUE(waitFor([this] { return !window->isDoneShown(); }));
    EXPECT_TRUE(map->hud()->isVisible());
    // The map was laid out again for the sorted folder while the card hid
    // the score: the score comes back over no folder.
    for (const QUuid& id : map->hubOrder()) {
        const auto hub = map->hubLook(id);
        ASSERT_TRUE(hub);
        const double rim = hub->radius * map->zoom();
        const QRectF disc(map->viewPoint(hub->position) - QPointF(rim, rim), QSizeF(2 * rim, 2 * rim));
        EXPECT_FALSE(disc.intersects(QRectF(map->hud()->geometry()))) << "a folder lies under the score";
    }
}
