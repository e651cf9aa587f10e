#include "mainwindow/MainWindow.h"
#include "planning/Remembered.h"
#include "mainwindow/SideWindows.h"
#include "mainwindow/Tours.h"

#include "common/TestSupport.h"
#include "core/Clock.h"
#include "core/Defaults.h"
#include "design/VK.h"
#include "moves/Journal.h"
#include "panels/ActivityWindow.h"
#include "panels/FolderRow.h"
#include "panels/HomeScreen.h"
#include "panels/Tooltips.h"
#include "panels/TourOverlay.h"
#include "reading/AnalysisCache.h"
#include "run/WorkPools.h"
#include "sheets/DecideSheet.h"
#include "sheets/DuplicatesSheet.h"
#include "sheets/PeopleSheet.h"
#include "sheets/TrashSheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

using TestSupport::waitFor;

// Every button under `root` that a person can reach: what has no tooltip,
// and what has no accessible name.
QStringList unexplained(const QWidget* root)
{
    QStringList found = Tooltips::missing(root);
    for (const QAbstractButton* button : root->findChildren<QAbstractButton*>())
        if (button->accessibleName().trimmed().isEmpty() && button->text().trimmed().isEmpty())
            found << QStringLiteral("no accessible name: ") + QString::fromLatin1(button->metaObject()->className()) + QLatin1Char(' ')
                    + button->objectName();
    return found;
}

class HomeWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Defaults::replaceStandard(&defaults);
        defaults.set(QStringLiteral("reduceMotion"), true);
        QDir(Journal(SupportFolder::standard()).folder()).removeRecursively();
        HomeScreen::scriptedRun = [] { return false; };
        // The process's own support folder: the activity window is one per process.
        run = std::make_unique<TidyRun>(pools, remembered, SupportFolder::standard());
        run->readings().clear(); // nothing an earlier test read is recalled
        run->analyse = [](const DariVado& file) {
            DariVado read = file;
            read.analysed = true;
            return read;
        };
        run->namePlace = [](double, double) { return std::nullopt; };
        window = std::make_unique<MainWindow>(*run);
        window->show();
    }
    void TearDown() override
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<TrashSheet*>(top))
                top->close();
        window.reset();
        run.reset();
        pools.shutdown();
        Defaults::replaceStandard(nullptr);
    }
    QString folder(const QString& name)
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        EXPECT_TRUE(TestSupport::writeFile(path + QStringLiteral("/notes.txt"), "a few words"));
        EXPECT_TRUE(TestSupport::writeFile(path + QStringLiteral("/backup.zip"), "zz"));
        return path;
    }
    void openAndSettle(const QString& path)
    {
        window->open(path);
        ASSERT_TRUE(waitFor([this] { return run->phase() == TidyRun::Phase::ready; }));
        QApplication::processEvents();
    }

    QTemporaryDir dir;
    Defaults defaults;
    WorkPools pools;
    Remembered remembered;
    std::unique_ptr<TidyRun> run;
    std::unique_ptr<MainWindow> window;
};

} // namespace

// With no folder open the window shows the home screen; a row opens its
// folder, and coming back home surveys the folders again.
TEST_F(HomeWindowTest, OpensOnTheHomeScreenAndComesBack)
{
    HomeScreen* home = window->homeScreen();
    ASSERT_NE(home, nullptr);
    EXPECT_TRUE(home->isVisible());
    EXPECT_EQ(home->title(), QStringLiteral("Choose your folders"));

    const QString added = folder(QStringLiteral("Receipts"));
    home->addFolders({added});
    ASSERT_NE(home->row(added), nullptr);
    home->row(added)->click();
    ASSERT_TRUE(waitFor([this] { return run->phase() == TidyRun::Phase::ready; }));
    EXPECT_EQ(run->folder(), added);
    EXPECT_FALSE(home->isVisible());

    window->goHome();
    EXPECT_TRUE(home->isVisible());
    EXPECT_TRUE(home->hasScanned());
    EXPECT_TRUE(FolderLibrary::setupDone()); // coming home ends the first-run choice
    ASSERT_TRUE(waitFor([home, added] { return home->surveys().contains(added); }));
    EXPECT_EQ(home->surveys().value(added).files, 2);
}

// The Trash card opens the Trash review over the window; the activity window
// opens from the window's hook; each says what happened in its words.
TEST_F(HomeWindowTest, TrashAndActivityOpenFromHome)
{
    HomeScreen* home = window->homeScreen();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the screen built before the hooks
    QAbstractButton* trash = home->findChild<QAbstractButton*>(QStringLiteral("trashCard"));
    ASSERT_NE(trash, nullptr);
    EXPECT_EQ(trash, home->tourTrash());
    // Both cards act in the real window, so neither is drawn faded as one that cannot.
    QAbstractButton* storage = home->findChild<QAbstractButton*>(QStringLiteral("storageCard"));
    ASSERT_NE(storage, nullptr);
    EXPECT_TRUE(storage->isEnabled());
    EXPECT_TRUE(trash->isEnabled());
    trash->click();
    TrashSheet* sheet = window->findChild<TrashSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(unexplained(sheet).isEmpty()) << unexplained(sheet).join(QLatin1Char('\n')).toStdString();
    sheet->close();

    ASSERT_TRUE(window->onShowActivity);
    window->onShowActivity();
    ActivityWindow& activity = ActivityWindow::shared(pools.pool(WorkPools::Pool::moves), run->journal());
    EXPECT_TRUE(activity.isVisible());
    EXPECT_TRUE(unexplained(&activity).isEmpty()) << unexplained(&activity).join(QLatin1Char('\n')).toStdString();
    activity.close();

    EXPECT_EQ(SideWindows::emptiedWords(-3'450'000'000), QStringLiteral("Emptied 3.45 GB. It's kept safe for 7 days; Activity can put it back."));
    EXPECT_EQ(SideWindows::emptiedWords(912'000), QStringLiteral("Freed 912 KB for good."));
}

// No button of the main window, at home or with a folder open, nor of a tour
// over it, is left without a tooltip and a name.
TEST_F(HomeWindowTest, TooltipAuditFindsNothing)
{
    EXPECT_TRUE(unexplained(window.get()).isEmpty()) << unexplained(window.get()).join(QLatin1Char('\n')).toStdString();
    FolderLibrary::setSetupDone(true);
    window->homeScreen()->rebuildHome();
    EXPECT_TRUE(unexplained(window.get()).isEmpty()) << unexplained(window.get()).join(QLatin1Char('\n')).toStdString();

    window->tours()->startTour();
    ASSERT_NE(window->tours()->tour(), nullptr);
    EXPECT_TRUE(unexplained(window->tours()->tour()).isEmpty());
    window->tours()->closeTour();

    openAndSettle(folder(QStringLiteral("Messy")));
    EXPECT_TRUE(unexplained(window.get()).isEmpty()) << unexplained(window.get()).join(QLatin1Char('\n')).toStdString();
}

// The first plan brings the guide once; the home tour started with a folder
// open goes home first; a tour never starts over another.
TEST_F(HomeWindowTest, GuideAfterTheFirstPlanAndTourFromAnOpenFolder)
{
    openAndSettle(folder(QStringLiteral("Messy")));
    ASSERT_TRUE(waitFor([this] { return window->tours()->tour() != nullptr; }, 3000));
    TourOverlay* guide = window->tours()->tour();
    EXPECT_EQ(guide->steps().size(), 3u);
    EXPECT_EQ(guide->heading(), QStringLiteral("Check"));
    window->tours()->startTour(); // refused while the guide runs
    EXPECT_EQ(window->tours()->tour(), guide);
    window->tours()->closeTour();
    EXPECT_EQ(defaults.boolean(TourOverlay::seenKey), true);
    // The guide is remembered once it has faded away.
    EXPECT_TRUE(waitFor([this] { return defaults.boolean(Tours::guidedKey) == true; }, 3000));
    window->tours()->startTour();
    EXPECT_FALSE(run->folder().has_value());
    ASSERT_NE(window->tours()->tour(), nullptr);
    EXPECT_EQ(window->tours()->tour()->heading(), QStringLiteral("Your folders at a glance"));
    EXPECT_EQ(window->tours()->tour()->steps().size(), 9u);
    window->tours()->closeTour();
}

// The sheets the window opens leave no button unexplained either.
TEST_F(HomeWindowTest, TooltipAuditOfTheSheets)
{
    const QString root = folder(QStringLiteral("Sheets"));
    DariVado one(root + QStringLiteral("/notes.txt"), DariVado::Kind::text, 11, std::nullopt, std::nullopt);
    DariVado two(root + QStringLiteral("/backup.zip"), DariVado::Kind::archive, 2, std::nullopt, std::nullopt);
    std::vector<QDialog*> sheets;
    sheets.push_back(DecideSheet::open(window.get(), {one}, [] { return VizeVuzi(); }, {QStringLiteral("Documents")}, remembered,
        [](const QUuid&, const std::optional<QString>&) {}, [] {}));
    sheets.push_back(DuplicatesSheet::open(window.get(), {DuplicateGroup(DuplicateGroup::Kind::exact, {one.id, two.id}, one.id)},
        {one, two}, [](const std::vector<DuplicateGroup>&) {}));
    sheets.push_back(PeopleSheet::open(window.get(), {one, two}, remembered.people, [](const QString&, const std::vector<QUuid>&) {}, [] {}));
    for (QDialog* sheet : sheets) {
        ASSERT_NE(sheet, nullptr);
        QApplication::processEvents();
        EXPECT_TRUE(unexplained(sheet).isEmpty()) << sheet->metaObject()->className() << ": "
                                                  << unexplained(sheet).join(QLatin1Char('\n')).toStdString();
        sheet->close();
    }
}
