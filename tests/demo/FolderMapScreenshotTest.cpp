// The folder map and the score panel as a person sees them over the sample
// folder's plan: light and dark, English and Arabic.
#include "common/TestSupport.h"
#include "core/Clock.h"
#include "core/Defaults.h"
#include "core/L.h"
#include "demo/DemoFolder.h"
#include "design/Backdrop.h"
#include "design/VK.h"
#include "planning/Planner.h"
#include "planning/Scanner.h"
#include "planning/TidyScore.h"
#include "views/FolderMap.h"
#include "views/MapOverlay.h"
#include "views/ScorePanel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

QString folderFor(const QString& area)
{
    return TestSupport::screenshotFolder(area);
}

// Measures real time, so it works while the program's clock is a fake one that stands still. A
// plain sleep would not do: paints and timers are handled only while events are processed.
void settle(int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

// Makes one plan and pictures it four times, for two languages and two looks, which gives four map
// pictures and four score pictures. The test fails on an unwritten picture or an empty map; how
// the pictures look is left to a person.
TEST(FolderMapScreenshots, TheSampleFolderOnTheMap)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Downloads"));
    DemoFolder::make(folder);
    std::vector<DariVado> files;
    // Listed, not read: the plan from names and kinds is enough for a picture and keeps the test quick.
    for (const DariVado& item : Scanner::scan(folder).items)
        files.push_back(item);
    Planner::Options options;
    options.homeCountryCode = QStringLiteral("GB");
    const VizeVuzi plan = Planner::plan(files, folder, options);
    // Stands before the fake clock and the defaults are put in place: a failed ASSERT leaves the
    // test at once and would skip the lines at the end that take them out again.
    ASSERT_FALSE(plan.buckets.empty());
    FakeClock clock;
    Clock::replace(&clock);
    Defaults defaults;
    // The program now holds a pointer to this local object, so the setting below goes into it. The
    // pointer has to be withdrawn before the test returns.
    Defaults::replaceStandard(&defaults);
    defaults.set(QStringLiteral("reduceMotion"), true);
    const QString shots = folderFor(QStringLiteral("map"));
    for (const bool arabic : {false, true}) {
        L::fixLanguageForRun(arabic);
        qApp->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        // The findings are worded in the language of the run, as the program words them.
        const TidyScore::Assessment score = TidyScore::assess(QStringLiteral("Downloads"), files, plan, 2, 0, 1, {}, QDateTime::currentDateTimeUtc());
        for (const VK::Look look : {VK::Look::light, VK::Look::dark}) {
            VK::apply(look);
            // A new map for each picture, built after language and look are set, so nothing
            // carries over from the picture before.
            FolderMap map;
            map.resize(1180, 760);
            map.show();
            settle(100);
            map.show(files, plan, {});
            map.hud()->setScore(score.score);
            map.hud()->addFound(arabic ? QStringLiteral("رحلة إلى روما") : QStringLiteral("A trip to Rome"), Qt::blue);
            map.hud()->addFound(arabic ? QStringLiteral("٣ فواتير") : QStringLiteral("3 invoices"), Qt::blue);
            for (int i = 0; i < 400; ++i)
                map.frame(); // the dots settle round their hubs
            settle(300);
            // Gives names such as map-dark-ar.png; without both parts the four rounds would
            // overwrite each other's files.
            const QString tag = QStringLiteral("%1-%2").arg(look == VK::Look::dark ? "dark" : "light", arabic ? "ar" : "en");
            EXPECT_TRUE(map.grab().save(shots + QStringLiteral("/map-%1.png").arg(tag)));
            EXPECT_FALSE(map.shownFolders().empty());

            Backdrop backdrop;
            backdrop.resize(452, 652);
            // The backdrop owns the panel and deletes it at the end of the round. The sizes leave
            // a margin of 16 on each side: 16 + 420 + 16 = 452 wide and 16 + 620 + 16 = 652 high.
            auto* panel = new ScorePanel(&backdrop);
            panel->setGeometry(16, 16, 420, 620);
            panel->show(score.score, score.findings, QStringLiteral("Downloads"));
            backdrop.show();
            settle(50);
            EXPECT_TRUE(backdrop.grab().save(shots + QStringLiteral("/score-%1.png").arg(tag)));
        }
    }
    // Look, language and direction belong to the whole process, so they are put back for the tests
    // that run after this one. The clock and the defaults are locals and must be unhooked before
    // they are destroyed.
    VK::apply(VK::Look::system);
    L::fixLanguageForRun(false);
    qApp->setLayoutDirection(Qt::LeftToRight);
    Defaults::replaceStandard(nullptr);
    Clock::replace(nullptr);
}
