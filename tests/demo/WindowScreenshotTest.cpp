// The main window over the sample folder as a person sees it: reading, the
// ready plan, a sort in flight, the done card and the undo question, light and
// dark, English and Arabic.
#include "common/TestSupport.h"
#include "core/Defaults.h"
#include "core/L.h"
#include "demo/DemoFolder.h"
#include "design/Glass.h"
#include "design/VKAlert.h"
#include "design/VK.h"
#include "design/VKMotion.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/Tours.h"
#include "panels/NowDoingLine.h"
#include "reading/AnalysisCache.h"
#include "planning/Remembered.h"
#include "run/TidyRun.h"
#include "run/WorkPools.h"
#include "sheets/QuestionsSheet.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPainter>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

using TestSupport::waitFor;

QString screenshotFolder()
{
    return TestSupport::screenshotFolder(QStringLiteral("mainwindow"));
}

} // namespace

// Four passes, two languages by two looks, each with its own run, window and folder, while the
// defaults, worker pools and support folder are shared. Five pictures a pass, with the tag in the
// file name, give 20 separate files.
TEST(WindowScreenshots, TheSampleFolderFromReadingToTheUndoQuestion)
{
    Defaults defaults;
    Defaults::replaceStandard(&defaults);
    // The first-plan guide and the questions would cover what these pictures show.
    defaults.set(Tours::guidedKey, true);
    // Still pictures: no flight or count-up to wait for.
    defaults.set(VKMotion::reduceMotionKey, true);
    QuestionsSheet::setAsks(false);
    QTemporaryDir supportDir;
    QTemporaryDir dir;
    WorkPools pools;
    for (const bool arabic : {false, true}) {
        L::fixLanguageForRun(arabic);
        QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        for (const VK::Look look : {VK::Look::light, VK::Look::dark}) {
            VK::apply(look);
            const QString tag = QString(arabic ? QStringLiteral("ar-") : QStringLiteral("en-")) + (look == VK::Look::light ? QStringLiteral("light") : QStringLiteral("dark"));
            // Names and kinds only, and the reading held halfway for the first picture.
            QSemaphore gate;
            std::atomic<int> readSoFar {0};
            Remembered remembered;
            // The gate and the counter stand before run, and the window after it: locals are
            // destroyed in reverse order, so what run's callbacks refer to outlives run, and run
            // outlives the window.
            TidyRun run(pools, remembered, SupportFolder {supportDir.path(), false});
            run.analyse = [&](const DariVado& file) {
                // fetch_add gives the count before adding, so calls 0 to 11 pass and the
                // thirteenth onwards waits at the gate. The count is atomic so that calls on
                // several threads each get their own number.
                if (readSoFar.fetch_add(1) >= 12)
                    gate.acquire();
                DariVado read = file;
                read.analysed = true;
                return read;
            };
            run.namePlace = [](double, double) { return std::nullopt; };
            MainWindow window(run);
            window.onSort = [&] { window.sortPressed(); };
            window.onUndo = [&] { window.undoPressed(); };
            window.show();
            auto shoot = [&](const QString& name, QWidget* over = nullptr) {
                QApplication::processEvents();
                QPixmap picture = window.grab();
                if (over) {
                    // An alert is a window of its own: drawn over the window where it stands.
                    QPainter painter(&picture);
                    painter.drawPixmap(VKAlert::placeIn(static_cast<QMessageBox*>(over), &window), over->grab());
                }
                const QString path = screenshotFolder() + QStringLiteral("/sample-") + name + QLatin1Char('-') + tag + QStringLiteral(".png");
                EXPECT_TRUE(picture.save(path)) << path.toStdString();
            };

            // A folder of its own for each tag keeps one pass's files out of the next.
            const QString folder = dir.filePath(QStringLiteral("Downloads ") + tag);
            DemoFolder::make(folder);
            window.open(folder);
            // Ten is under the twelve that the gate lets through, so this wait can end while later
            // reads are still held.
            ASSERT_TRUE(waitFor([&] { return run.phase() == TidyRun::Phase::reading && run.readCount() >= 10; }));
            shoot(QStringLiteral("reading"));
            // Each held read takes one permit and gives none back, so 1000 must cover the files
            // after the twelfth.
            gate.release(1000);
            ASSERT_TRUE(waitFor([&] { return run.phase() == TidyRun::Phase::ready; }));
            shoot(QStringLiteral("ready"));

            // Mid-sort: the flights are held until the picture is taken.
            std::function<void()> land;
            // Copied before it is replaced: the wrapper calls this copy, where calling run.animate
            // would call itself. The motion is shown with an empty callback and the real one is
            // kept in land, so the run hears of the end only when land is called.
            auto shown = run.animate;
            run.animate = [&](const TidyRun::Motion& motion, std::function<void()> done) {
                shown(motion, [] {});
                land = std::move(done);
            };
            auto* zuro = window.findChild<GlassButton*>(QStringLiteral("sortButton"));
            ASSERT_TRUE(zuro && zuro->isEnabled());
            zuro->click();
            ASSERT_TRUE(waitFor([&] { return land && window.nowDoing()->shownCount() >= 2; }));
            shoot(QStringLiteral("sorting"));
            land();
            // The wrapper would also hold back the end of a later motion, so the original is put
            // back before the undo.
            run.animate = shown;
            ASSERT_TRUE(waitFor([&] { return run.phase() == TidyRun::Phase::sorted; }));
            EXPECT_TRUE(window.isDoneShown());
            shoot(QStringLiteral("done"));

            window.confirmUndo();
            auto* alert = window.findChild<QMessageBox*>();
            ASSERT_TRUE(alert);
            shoot(QStringLiteral("undo-question"), alert);
            // The question is turned down and removed; the undo is then started by the direct
            // call, and the ready phase shows it has ended.
            alert->reject();
            delete alert;
            window.undoPressed();
            ASSERT_TRUE(waitFor([&] { return run.phase() == TidyRun::Phase::ready; }));
        }
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
    L::fixLanguageForRun(false);
    VK::apply(VK::Look::system);
    QuestionsSheet::setAsks(true);
    pools.shutdown();
    // The local store is about to go out of scope, so the shared pointer to it is dropped, after
    // the pools are shut down.
    Defaults::replaceStandard(nullptr);
}
