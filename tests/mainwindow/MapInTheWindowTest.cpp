// The folder map inside the real window: Zuro moves real files and the hubs
// count what arrived; Undo puts them back and their dots return.
#include "mainwindow/MainWindow.h"
#include "mainwindow/WindowFixture.h"
#include "planning/Remembered.h"

#include "common/TestSupport.h"
#include "core/Clock.h"
#include "core/Defaults.h"
#include "core/L.h"
#include "design/Glass.h"
#include "design/VK.h"
#include "design/VKMotion.h"
#include "mainwindow/Tours.h"
#include "panels/PlacesBar.h"
#include "reading/AnalysisCache.h"
#include "run/WorkPools.h"
#include "sheets/QuestionsSheet.h"
#include "views/FolderMap.h"
#include "views/MapOverlay.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

bool settles(const std::function<bool()>& done, int ms = 20000)
{
    if (!TestSupport::waitFor(done, ms))
        return false;
    QApplication::processEvents();
    return true;
}

// A small landscape, as a photo reads at a glance: sky over ground in the
// given colour, not a flat block of it.
QByteArray png(const QColor& colour)
{
    QImage image(64, 48, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 30);
    sky.setColorAt(0, QColor(120, 170, 215));
    sky.setColorAt(1, QColor(225, 215, 190));
    painter.fillRect(0, 0, 64, 30, sky);
    QLinearGradient ground(0, 28, 0, 48);
    ground.setColorAt(0, colour.lighter(130));
    ground.setColorAt(1, colour.darker(160));
    painter.setPen(Qt::NoPen);
    painter.setBrush(ground);
    painter.drawPolygon(QPolygonF {QPointF(0, 34), QPointF(22, 26), QPointF(44, 31), QPointF(64, 24), QPointF(64, 48), QPointF(0, 48)});
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class MapInTheWindow : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        makeRun();
    }
    void makeMapWindow()
    {
        makeWindow(QSize(1280, 800));
        map = dynamic_cast<FolderMap*>(&window->centreView(ViewMode::graph));
        ASSERT_TRUE(map);
    }
    // Notes, archives and pictures, enough of each for several hubs.
    QString fixture(const QString& name)
    {
        const QString folder = dir.path() + QLatin1Char('/') + name;
        const QColor colours[] = {QColor(160, 90, 70), QColor(80, 130, 70), QColor(70, 100, 150), QColor(170, 140, 70), QColor(130, 90, 130), QColor(70, 140, 140)};
        for (int i = 0; i < 6; ++i) {
            EXPECT_TRUE(TestSupport::writeFile(folder + QStringLiteral("/note %1.txt").arg(i + 1), "Agenda for Tuesday " + QByteArray::number(i)));
            EXPECT_TRUE(TestSupport::writeFile(folder + QStringLiteral("/backup %1.zip").arg(i + 1), QByteArray(300 + i, 'z')));
            EXPECT_TRUE(TestSupport::writeFile(folder + QStringLiteral("/picture %1.png").arg(i + 1), png(colours[i])));
        }
        return folder;
    }
    void openMapReady(const QString& folder)
    {
        openReady(folder);
        ASSERT_FALSE(run->plan().buckets.empty());
        ASSERT_TRUE(map->isVisible()) << "the map is the window's default view";
    }
    void shoot(const QString& name)
    {
        QApplication::processEvents();
        shootWindow(QStringLiteral("map"), name);
    }
    // Every hub shows the files that really arrived in its folder, and no moved file keeps a dot.
    void expectHubsCountTheMovedFiles()
    {
        const QHash<QUuid, qint64> counts = map->shownCounts();
        int moved = 0;
        for (const Bucket& bucket : run->plan().buckets) {
            int arrived = 0;
            for (const QUuid& id : bucket.itemIDs)
                arrived += run->movedAway().contains(id) ? 1 : 0;
            moved += arrived;
            EXPECT_EQ(counts.value(bucket.id, -1), arrived) << bucket.name.toStdString();
        }
        EXPECT_EQ(moved, run->movedAway().size());
        EXPECT_GT(moved, 0);
        for (const QUuid& id : run->movedAway())
            EXPECT_FALSE(map->dotLook(id)) << "a moved file kept its dot";
    }

    FolderMap* map = nullptr;
};

TEST_F(MapInTheWindow, ZuroFillsTheHubsAndUndoBringsTheDotsBack)
{
    for (const bool still : {true, false}) {
        SCOPED_TRACE(still ? "reduced motion" : "with flights");
        defaults.set(VKMotion::reduceMotionKey, still);
        makeMapWindow();
        openMapReady(fixture(still ? QStringLiteral("Still") : QStringLiteral("Moving")));
        for (const DariVado& file : run->items())
            ASSERT_TRUE(map->dotLook(file.id)) << file.name().toStdString();

        bool flew = false;
        QObject::connect(run.get(), &TidyRun::fileMoved, map, [&] { flew = flew || map->flyingTrips() > 0; });
        click(QStringLiteral("sortButton"));
        ASSERT_TRUE(settles([&] {
            flew = flew || map->flyingTrips() > 0;
            return run->phase() == TidyRun::Phase::sorted;
        }));
        EXPECT_EQ(flew, !still) << "dots fly into their hubs only with motion";
        EXPECT_FALSE(map->isAbsorbing());
        expectHubsCountTheMovedFiles();
        EXPECT_TRUE(map->hud()->savedShown()) << "the map shows the time the sort saved";

        click(QStringLiteral("undoButton"));
        ASSERT_TRUE(settles([&] { return run->phase() == TidyRun::Phase::ready && run->movedAway().isEmpty(); }));
        for (const DariVado& file : run->items())
            EXPECT_TRUE(map->dotLook(file.id)) << file.name().toStdString() << " did not come back";
        EXPECT_FALSE(map->hud()->savedShown()) << "undo takes the time saved away";
    }
}

// Through a whole run the map's caption says the phase the run is in: no line
// of reading is left on a plan, no note about the plan stays while files fly,
// and nothing of the finished sort stays while they go back.
TEST_F(MapInTheWindow, TheCaptionAlwaysSaysThePhaseTheRunIsIn)
{
    defaults.set(VKMotion::reduceMotionKey, true);
    makeMapWindow();
    QHash<QString, TidyRun::Phase> saidIn; // every line the run says, by the phase it was said in
    QObject::connect(run.get(), &TidyRun::said, map, [&](const TidyRun::Line& line) { saidIn.insert(line.text, run->phase()); });
    std::vector<std::pair<TidyRun::Phase, QString>> opened; // each phase and the caption it opens with
    QObject::connect(run.get(), &TidyRun::phaseChanged, map, [&](TidyRun::Phase phase) { opened.emplace_back(phase, map->captionShown()); });
    QStringList stale;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, map, [&] {
        const QString caption = map->captionShown();
        if (saidIn.contains(caption) && saidIn.value(caption) != run->phase())
            stale << caption;
    });
    watch.start(2);
    const auto opening = [&](TidyRun::Phase phase) {
        for (auto it = opened.rbegin(); it != opened.rend(); ++it)
            if (it->first == phase)
                return it->second;
        return QStringLiteral("(never)");
    };

    openMapReady(fixture(QStringLiteral("Phases")));
    EXPECT_TRUE(opening(TidyRun::Phase::reading).startsWith(QStringLiteral("Reading "))) << opening(TidyRun::Phase::reading).toStdString();
    EXPECT_EQ(opening(TidyRun::Phase::planning), QStringLiteral("Suggesting folders…"));
    const QString plan = opening(TidyRun::Phase::ready);
    EXPECT_TRUE(plan.startsWith(QStringLiteral("Zuro ")) || plan.startsWith(QStringLiteral("Check the "))) << plan.toStdString();

    // A note about the plan is the caption while the plan is on screen, and only then.
    run->say(QStringLiteral("Plan updated with your answers"), QStringLiteral("حُدّثت الخطة بإجاباتك"), QStringLiteral("checkmark.bubble.fill"),
        TidyRun::Tone::ok);
    ASSERT_TRUE(settles([&] { return map->captionShown() == QStringLiteral("Plan updated with your answers"); }, 3000));
    click(QStringLiteral("sortButton"));
    ASSERT_TRUE(settles([&] { return run->phase() == TidyRun::Phase::sorted; }));
    EXPECT_EQ(opening(TidyRun::Phase::sorting), QStringLiteral("Sorting…"));
    EXPECT_TRUE(map->captionShown().startsWith(QStringLiteral("All tidy")) || map->captionShown().startsWith(QStringLiteral("Sorted")))
        << map->captionShown().toStdString();

    click(QStringLiteral("undoButton"));
    ASSERT_TRUE(settles([&] { return run->phase() == TidyRun::Phase::ready && run->movedAway().isEmpty(); }));
    EXPECT_EQ(opening(TidyRun::Phase::undoing), QStringLiteral("Putting back…"));
    QApplication::processEvents();
    EXPECT_TRUE(map->captionShown().startsWith(QStringLiteral("Zuro ")) || map->captionShown().startsWith(QStringLiteral("Check the ")))
        << map->captionShown().toStdString();
    watch.stop();
    EXPECT_TRUE(stale.isEmpty()) << "lines shown in a later phase: " << stale.join(QStringLiteral(" | ")).toStdString();
}

TEST_F(MapInTheWindow, SortMidFlightAndDoneScreenshotsLightAndDarkInBothLanguages)
{
    defaults.set(VKMotion::reduceMotionKey, false);
    for (const bool arabic : {false, true}) {
        L::fixLanguageForRun(arabic);
        QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        for (VK::Look look : {VK::Look::light, VK::Look::dark}) {
            VK::apply(look);
            makeMapWindow();
            const QString tag = QString(arabic ? QStringLiteral("ar-") : QStringLiteral("en-"))
                + (look == VK::Look::light ? QStringLiteral("light") : QStringLiteral("dark"));
            openMapReady(fixture(QStringLiteral("Sort ") + tag));
            QElapsedTimer growing; // the hubs grow out of the orb and the dots find them
            growing.start();
            settles([&] { return growing.elapsed() > 1500; });
            shoot(QStringLiteral("window-plan-") + tag);
            click(QStringLiteral("sortButton"));
            // Mid-flight: some files landed, others still in the air. A starved
            // machine can skip that moment between two frames; the picture is
            // then taken as the sort ends, and the checks below still hold.
            ASSERT_TRUE(settles([&] {
                return (map->flyingTrips() > 0 && map->landingBounces() > 0) || run->phase() == TidyRun::Phase::sorted;
            }));
            shoot(QStringLiteral("window-sort-flight-") + tag);
            ASSERT_TRUE(settles([&] { return run->phase() == TidyRun::Phase::sorted; }));
            QElapsedTimer rings; // the end-of-sort ring has spread and the done card's swarm has gathered and named its clusters
            rings.start();
            settles([&] { return rings.elapsed() > 2000; });
            shoot(QStringLiteral("window-sort-done-") + tag);
            expectHubsCountTheMovedFiles();
        }
    }
}

} // namespace

TEST_F(MapInTheWindow, ABigFolderDrawnOnLaterTurnsEndsWithEveryDotAndHub)
{
    // Big enough that the window draws its listing and its plan after the pass that brings them.
    const QString folder = dir.path() + QStringLiteral("/Big");
    const char* kinds[] = {".txt", ".zip", ".csv", ".mp3"};
    for (int i = 0; i < 2400; ++i)
        ASSERT_TRUE(TestSupport::writeFile(folder + QStringLiteral("/file %1").arg(i) + QLatin1String(kinds[i % 4]), QByteArray::number(i)));
    makeMapWindow();
    openMapReady(folder);
    ASSERT_TRUE(settles([&] {
        const QHash<QUuid, qint64> counts = map->shownCounts();
        for (const Bucket& bucket : run->plan().buckets)
            if (!counts.contains(bucket.id))
                return false;
        return map->allDotsPlaced();
    }));
    for (const DariVado& file : run->items())
        ASSERT_TRUE(map->dotLook(file.id)) << file.name().toStdString();
    // The side list and the places bar, drawn on turns of their own, show the plan too.
    ASSERT_TRUE(settles([&] { return window->bucketRows().size() == qsizetype(run->plan().buckets.size()); }));
    for (const Bucket& bucket : run->plan().buckets)
        ASSERT_TRUE(window->bucketRows().contains(bucket.id)) << bucket.name.toStdString();
    EXPECT_TRUE(window->findChild<PlacesBar*>()->headings().contains(QStringLiteral("Suggested folders")));
}

// A folder with no files left, opened or emptied while open, is scored like
// any other: the map never keeps looking for files that are not there.
TEST_F(MapInTheWindow, AnEmptiedFolderIsScoredInsteadOfLookedForForever)
{
    makeMapWindow();
    const QString folder = fixture(QStringLiteral("Emptied"));
    openMapReady(folder);
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        ASSERT_TRUE(QFile::remove(folder + QLatin1Char('/') + name));
    openReady(folder);
    ASSERT_TRUE(run->items().empty());
    // The score counts up to its words; they replace "Looking…" once it lands.
    EXPECT_TRUE(settles([&] { return map->hud()->word() != QStringLiteral("Looking…") && !map->hud()->spinnerShown(); }, 10000));
}
