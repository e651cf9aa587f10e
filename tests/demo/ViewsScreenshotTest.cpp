// The box view and the tile grid as a person sees them over the sample
// folder's plan: light and dark, English and Arabic.
#include "core/Clock.h"
#include "core/Defaults.h"
#include "core/L.h"
#include "demo/DemoFolder.h"
#include "design/Backdrop.h"
#include "design/VK.h"
#include "planning/Planner.h"
#include "planning/Scanner.h"
#include "reading/Thumbnails.h"
#include "views/BucketRow.h"
#include "views/CloudView.h"
#include "views/TileGrid.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Pictures go under the build folder when the variable names one, else under the temporary folder;
// an empty value counts as unset. The path is made with its parents, because saving a picture does
// not create folders.
QString viewsFolder()
{
    QString build = qEnvironmentVariable("VARNOK_BUILD_DIR");
    if (build.isEmpty())
        build = QDir::tempPath();
    const QString folder = build + QStringLiteral("/screenshots/views");
    QDir().mkpath(folder);
    return folder;
}

// Runs the event loop for at least this much real time, whatever the fake clock says, so that
// layouts, timers and repaints get their turn before a picture is taken.
void settleEvents(int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

// Takes four pictures for each pairing of language and look, sixteen in all: the boxes at rest,
// the boxes with one lit, the tiles and a few rows. The checks cover that files are written and
// that the views hold content; the look itself is for a person to judge.
TEST(ViewsScreenshots, TheSampleFolderAsBoxesAndTiles)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Downloads"));
    DemoFolder::make(folder);
    std::vector<DariVado> files;
    for (const DariVado& item : Scanner::scan(folder).items)
        files.push_back(item);
    // Half the files read, so both the captions and the reading shimmer show.
    for (size_t i = 0; i < files.size(); i += 2)
        files[i].analysed = true;
    Planner::Options options;
    options.homeCountryCode = QStringLiteral("GB");

    FakeClock clock;
    Clock::replace(&clock);
    Defaults defaults;
    Defaults::replaceStandard(&defaults);
    defaults.set(QStringLiteral("reduceMotion"), true);
    // A fixed seed keeps the order of the boxes the same from run to run, so pictures can be
    // compared.
    CloudView::setOrderSeed(2024);
    // Pictures for the photos and text pages; other files keep their type's icon.
    QThreadPool pool;
    // The loader handed in does nothing, so it delivers no picture of its own. The pool is
    // declared first because the thumbnails use it and must be gone before it is.
    auto thumbnails = std::make_unique<Thumbnails>(pool, [](const QString&, QSize, double, auto) {});
    const QString shots = viewsFolder();
    for (const bool arabic : {false, true}) {
        L::fixLanguageForRun(arabic);
        qApp->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        // Planned in the language pictured: its folder names are the person's own.
        const VizeVuzi plan = Planner::plan(files, folder, options);
        ASSERT_FALSE(plan.buckets.empty());
        for (const VK::Look look : {VK::Look::light, VK::Look::dark}) {
            VK::apply(look);
            const QString tag = QStringLiteral("%1-%2").arg(look == VK::Look::dark ? "dark" : "light", arabic ? "ar" : "en");
            CentreState state;
            state.folderName = QStringLiteral("Downloads");
            // The state holds pointers, not copies. The files live as long as the test and the
            // plan as long as its language round, while the views that use them end with each
            // look.
            state.items = &files;
            state.plan = &plan;

            Backdrop boxes;
            boxes.resize(1180, 760);
            auto* cloud = new CloudView(&boxes);
            cloud->setThumbnails(thumbnails.get());
            cloud->setGeometry(boxes.rect());
            boxes.show();
            settleEvents(50);
            cloud->show(state);
            settleEvents(600);
            // At rest every file shows whole; a hovered box then lights its own files.
            EXPECT_TRUE(boxes.grab().save(shots + QStringLiteral("/boxes-%1.png").arg(tag)));
            cloud->spotlight(plan.buckets.front().id);
            settleEvents(400);
            EXPECT_TRUE(boxes.grab().save(shots + QStringLiteral("/boxes-spotlight-%1.png").arg(tag)));
            // Lighting one box must not drop the other files: each one is still in the cloud
            // afterwards.
            EXPECT_EQ(cloud->inBall().size(), files.size());

            Backdrop tiles;
            tiles.resize(1000, 700);
            auto* grid = new TileGrid(&tiles);
            grid->setThumbnails(thumbnails.get());
            grid->setGeometry(tiles.rect());
            tiles.show();
            settleEvents(50);
            grid->show(state);
            settleEvents(600);
            EXPECT_TRUE(tiles.grab().save(shots + QStringLiteral("/grid-%1.png").arg(tag)));
            EXPECT_GT(grid->tileCount(), 0);

            Backdrop rows;
            rows.resize(320, 260);
            auto* column = new QVBoxLayout(&rows);
            // Shows up to four rows in different states: the second has a base folder of its own
            // and the third is switched off. Each bucket is a copy, so the plan stays unchanged
            // for the next look.
            for (size_t i = 0; i < std::min<size_t>(4, plan.buckets.size()); ++i) {
                Bucket bucket = plan.buckets[i];
                if (i == 1)
                    bucket.base = folder + QStringLiteral("/Work");
                if (i == 2)
                    bucket.isEnabled = false;
                column->addWidget(new BucketRow(bucket, int(bucket.itemIDs.size()), &rows));
            }
            // Takes up the spare height, so the rows stay together at the top instead of spreading
            // out.
            column->addStretch(1);
            rows.show();
            settleEvents(50);
            EXPECT_TRUE(rows.grab().save(shots + QStringLiteral("/rows-%1.png").arg(tag)));
        }
    }
    // The thumbnails go first, then the pool is given time to finish what was already queued,
    // before the shared settings are put back.
    thumbnails.reset();
    pool.waitForDone();
    VK::apply(VK::Look::system);
    L::fixLanguageForRun(false);
    qApp->setLayoutDirection(Qt::LeftToRight);
    // The defaults and the clock are locals of this test, so the program must let go of them
    // before they are destroyed.
    Defaults::replaceStandard(nullptr);
    Clock::replace(nullptr);
}
