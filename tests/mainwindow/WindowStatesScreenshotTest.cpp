// The states of the main window no other picture shows, each light and dark,
// English and Arabic, built in the language it pictures: planning and undoing,
// a folder with nothing to sort, a folder all sorted, a folder being renamed,
// the Names, Inside and Score tabs, the list, box, tile and folder views, the
// map while reading and the map as an undo brings the files back.
#include "mainwindow/MainWindow.h"
#include "mainwindow/WindowFixture.h"
#include "planning/Remembered.h"
#include "reading/AnalysisCache.h"

#include "common/TestSupport.h"
#include "core/Defaults.h"
#include "core/L.h"
#include "design/TabSwitch.h"
#include "design/VKSegmented.h"
#include "design/VK.h"
#include "design/VKScoreRing.h"
#include "mainwindow/Tours.h"
#include "moves/Journal.h"
#include "planning/TidyScore.h"
#include "run/WorkPools.h"
#include "sheets/QuestionsSheet.h"
#include "views/BucketRow.h"
#include "views/CentreView.h"
#include "views/FolderMap.h"
#include "views/MapOverlay.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSemaphore>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using TestSupport::waitFor;

class WindowStates : public WindowFixture {
protected:
    void TearDown() override
    {
        gate.release(1000);
        putBack.release(1000);
        WindowFixture::TearDown();
    }
    // A run and a window in one language: every text the run makes (folder
    // names, reasons, narration) is made in the language the picture shows.
    void make(bool arabic)
    {
        window.reset();
        run.reset();
        L::fixLanguageForRun(arabic);
        QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        makeRun();
        run->analyse = [this](const DariVado& file) {
            if (holdReading && file.url.toString().endsWith(QStringLiteral("photos.zip")))
                gate.acquire();
            return readAsIs(file);
        };
        makeWindow(MainWindow::defaultSize);
    }
    QString messy(const QString& name)
    {
        return folderWith(name, {{"shopping list.txt", "eggs, milk, bread"}, {"meeting notes.txt", "Agenda for Tuesday: budget and hiring"},
            {"report.txt", "Quarterly report for the board"}, {"report copy.txt", "Quarterly report for the board"},
            {"IMG_2041.txt", "a note saved under a camera name"}, {"backup.zip", QByteArray(300, 'z')}, {"photos.zip", QByteArray(500, 'p')},
            {"Old things/a.txt", "a"}, {"Old things/b.zip", "b"}, {"Old things/c.txt", "c"}, {"Old things/d.txt", "d"},
            {"Old things/e.txt", "e"}});
    }
    // Motion runs on the real clock here: entrances and count-ups finish before the picture.
    void settle(int ms = 1200)
    {
        QElapsedTimer settling;
        settling.start();
        waitFor([&] { return settling.elapsed() > ms; });
    }
    void shoot(const QString& area, const QString& name)
    {
        QApplication::processEvents();
        grabNow(area, name);
    }
    // Inside a change of phase: the picture is taken before anything else runs.
    void grabNow(const QString& area, const QString& name)
    {
        window->refreshChrome();
        // Layouts settle (a button's new words) without letting the run go on.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        shootWindow(area, name);
    }

    QSemaphore gate;
    bool holdReading = false;
    QSemaphore putBack; // holds the moves' one thread, so an undo stays under way
};

TEST_F(WindowStates, EveryPhaseTabAndViewLightAndDarkInBothLanguages)
{
    for (const bool arabic : {false, true})
        for (const VK::Look look : {VK::Look::light, VK::Look::dark}) {
            make(arabic);
            VK::apply(look);
            const QString tag = QString(arabic ? QStringLiteral("ar-") : QStringLiteral("en-")) + (look == VK::Look::light ? QStringLiteral("light") : QStringLiteral("dark"));
            const QString folder = messy(QStringLiteral("Messy ") + tag);

            // The map while reading: one file holds the run in reading.
            holdReading = true;
            bool plannedShot = false;
            QObject::connect(run.get(), &TidyRun::phaseChanged, window.get(), [&](TidyRun::Phase phase) {
                if (phase == TidyRun::Phase::planning && !plannedShot) {
                    plannedShot = true;
                    grabNow(QStringLiteral("mainwindow"), QStringLiteral("planning-") + tag);
                }
            });
            window->open(folder);
            ASSERT_TRUE(waitFor([&] { return run->phase() == TidyRun::Phase::reading && run->readCount() >= 5; }));
            settle();
            shoot(QStringLiteral("map"), QStringLiteral("window-reading-") + tag);
            holdReading = false;
            gate.release();
            ASSERT_TRUE(waitFor([&] { return run->phase() == TidyRun::Phase::ready; }));
            EXPECT_TRUE(plannedShot) << "the planning phase went by unseen";
            settle();

            // A folder's name being changed in the side list.
            const QList<BucketRow*> rows = window->findChildren<BucketRow*>();
            ASSERT_FALSE(rows.isEmpty());
            rows.front()->beginEditing();
            settle(300);
            shoot(QStringLiteral("mainwindow"), QStringLiteral("renaming-") + tag);
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(rows.front()->findChild<QLineEdit*>(), &escape);
            ASSERT_FALSE(rows.front()->isEditing());

            // The side tabs: the Score tab carries the score while chosen.
            for (const auto& [index, name] : {std::pair {1, "names"}, std::pair {2, "inside"}, std::pair {3, "score"}}) {
                window->showSideTab(index);
                settle(400);
                shoot(QStringLiteral("mainwindow"), QStringLiteral("tab-%1-").arg(QLatin1String(name)) + tag);
            }
            auto* tabs = window->findChild<TabSwitch*>(QStringLiteral("sideTabs"));
            ASSERT_TRUE(tabs);
            EXPECT_EQ(tabs->segmentButtons().at(3)->text().trimmed(), L::t(QStringLiteral("Score "), QStringLiteral("التقييم ")) + L::n(run->lastScore()));
            window->showSideTab(0);
            EXPECT_EQ(tabs->segmentButtons().at(3)->text().trimmed(), L::t(QStringLiteral("Score"), QStringLiteral("التقييم")));

            // The centre views.
            for (const auto& [mode, name] : {std::pair {ViewMode::list, "list"}, std::pair {ViewMode::cloud, "boxes"},
                     std::pair {ViewMode::grid, "tiles"}, std::pair {ViewMode::folder, "folder"}}) {
                window->setViewMode(mode);
                settle(600);
                shoot(QStringLiteral("views"), QStringLiteral("window-%1-").arg(QLatin1String(name)) + tag);
            }
            window->setViewMode(ViewMode::graph);

            // Zuro, then everything sorted once the done card is closed.
            const int scoreBeforeSort = run->lastScore();
            window->sortPressed();
            ASSERT_TRUE(waitFor([&] { return run->phase() == TidyRun::Phase::sorted; }));
            settle();
            window->dismissDone();
            settle(600);
            shoot(QStringLiteral("mainwindow"), QStringLiteral("all-sorted-") + tag);

            // Putting back, held before the files move: the window as a person
            // sees it once the change of phase has played.
            pools.pool(WorkPools::Pool::moves).start([this] { putBack.acquire(); });
            window->undoPressed();
            ASSERT_EQ(run->phase(), TidyRun::Phase::undoing);
            settle(800);
            shoot(QStringLiteral("mainwindow"), QStringLiteral("undoing-") + tag);
            putBack.release();

            // Undo: the map as the files come back out of their folders.
            ASSERT_TRUE(waitFor([&] { return run->phase() == TidyRun::Phase::ready && run->movedAway().isEmpty(); }));
            settle(300);
            // The score counts back down to the folder's own as it was before the sort;
            // the picture waits for it, so no number on the way down passes for the score.
            const MapOverlay* hud = dynamic_cast<FolderMap&>(window->centreView(ViewMode::graph)).hud();
            ASSERT_TRUE(waitFor([&] { return !hud->counting(); }));
            EXPECT_EQ(run->lastScore(), scoreBeforeSort);
            EXPECT_EQ(hud->ring()->score(), scoreBeforeSort);
            EXPECT_EQ(hud->word(), TidyScore::words(scoreBeforeSort));
            shoot(QStringLiteral("map"), QStringLiteral("window-undo-rewind-") + tag);

            // A folder with nothing to sort: its files are already in their folders.
            const QString tidy = dir.path() + QStringLiteral("/Tidy ") + tag;
            ASSERT_TRUE(TestSupport::writeFile(tidy + QStringLiteral("/Documents/notes.txt"), "notes"));
            ASSERT_TRUE(TestSupport::writeFile(tidy + QStringLiteral("/Archives/old.zip"), "zip"));
            openReady(tidy);
            settle(2000); // the score counts up for as long as 1.8 s
            shoot(QStringLiteral("mainwindow"), QStringLiteral("nothing-to-sort-") + tag);
        }
}

} // namespace
