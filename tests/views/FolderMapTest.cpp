#include "MapFixture.h"

#include "views/FolderMap.h"
#include "views/FolderMapItems.h"
#include "views/FolderMapLayout.h"
#include "views/MapOverlay.h"
#include "views/MapText.h"

#include <QApplication>
#include <QDialog>
#include <QGraphicsScene>
#include <QPainter>

namespace {

// Five files: three photos in a trip folder (one unticked), one PDF in an
// unticked folder, one file in no folder; and a second family.
struct Fixture {
    Fixture()
    {
        for (const char* name : {"IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg", "bill.pdf", "notes.txt", "clip.mp4"})
            items.emplace_back(QStringLiteral("/home/u/Downloads/") + QLatin1String(name), DariVado::kindOf(QLatin1String(name)), 10, std::nullopt,
                std::nullopt);
        plan.buckets.push_back(Bucket(QStringLiteral("Holidays / Rome"), {items[0].id, items[1].id, items[2].id}, QStringLiteral("photo"), 0,
            QStringLiteral("Taken in Rome")));
        Bucket pdfs(QStringLiteral("PDFs"), {items[3].id}, QStringLiteral("doc"), 0, QStringLiteral("Kind"));
        pdfs.isEnabled = false;
        plan.buckets.push_back(pdfs);
        plan.buckets.push_back(Bucket(QStringLiteral("Videos"), {items[5].id}, QStringLiteral("film"), 0, QStringLiteral("Kind")));
        plan.unticked.insert(items[2].id);
    }
    std::vector<DariVado> items;
    VizeVuzi plan;
};

struct Map {
    Map()
    {
        map.resize(1000, 700);
        map.show();
        waitExposed(&map);
    }
    FolderMap map;
};

} // namespace

TEST(FolderMap, ReadingsShowTheFoldersCountsAndCaptionsOfThePlan)
{
    MapClock time;
    Fixture fixture;
    Map view;
    FolderMap& map = view.map;
    map.show(fixture.items, fixture.plan, {});
    time.clock.advance(2000); // the first plan's numbers count up

    const auto folders = map.shownFolders();
    ASSERT_EQ(folders.size(), 3u);
    // Ring order: the two kind folders stand together after the trip.
    EXPECT_EQ(folders[0].name, QStringLiteral("Holidays › Rome"));
    EXPECT_EQ(folders[0].count, 2); // two of three ticked
    EXPECT_EQ(folders[1].name, QStringLiteral("PDFs"));
    EXPECT_EQ(folders[2].name, QStringLiteral("Videos"));
    for (const auto& folder : folders)
        EXPECT_EQ(folder.nameLayers, 1);
    EXPECT_EQ(map.shownCounts().value(fixture.plan.buckets[2].id), 1);

    const auto captions = map.shownCaptions();
    EXPECT_EQ(captions.value(QStringLiteral("PHOTOS AND TRIPS")), 1);
    EXPECT_EQ(captions.value(QStringLiteral("BY KIND OF FILE  ·  2")), 1);
    EXPECT_EQ(map.arcCount(), 2);
    EXPECT_FALSE(map.canGhost());

    // Moved files count on their hub; a refresh keeps the hubs.
    map.refresh(fixture.plan, {fixture.items[0].id});
    EXPECT_EQ(map.shownFolders()[0].count, 1);
}

// A folder with nothing to sort after one with a plan: no line stays drawn
// where the old folder's hubs stood.
TEST(FolderMap, AFolderWithNothingToSortDrawsNoLinesOfTheLastOne)
{
    MapClock time;
    Fixture fixture;
    Map view;
    FolderMap& map = view.map;
    map.show(fixture.items, fixture.plan, {});
    time.clock.advance(2000);
    map.frame();
    ASSERT_GT(map.linkCount(), 0);

    map.show({}, VizeVuzi(), {});
    time.clock.advance(2000);
    EXPECT_EQ(map.linkCount(), 0);
}

// Files listed before the map has its size burst from the orb once it has
// one, not from where the centre of the unsized view was (its top edge).
TEST(FolderMap, FilesListedBeforeTheMapIsLaidOutStartAtItsCentre)
{
    MapClock time(true);
    Fixture fixture;
    FolderMap map;
    map.resize(200, 20);
    map.show(fixture.items, VizeVuzi(), {});
    map.resize(1000, 700);
    map.show();
    waitExposed(&map);
    const QPointF centre = map.viewPoint(map.worldAt(map.freeCentre()));
    for (const DariVado& file : fixture.items) {
        const auto dot = map.dotLook(file.id);
        ASSERT_TRUE(dot);
        EXPECT_LT(QLineF(map.viewPoint(dot->position), centre).length(), 60) << file.name().toStdString();
    }
}

// Files on their way to their folder draw no line across the map: each is
// tied to its hub once it has come to its fan.
TEST(FolderMap, AFileIsTiedToItsFolderOnceItHasComeNear)
{
    MapClock time;
    Fixture fixture;
    Map view;
    FolderMap& map = view.map;
    map.show(fixture.items, fixture.plan, {});
    map.frame(); // every dot bursts out of the middle, far from its hub
    EXPECT_EQ(map.linkCount(), 0);
    for (int i = 0; i < 400; ++i)
        map.frame();
    EXPECT_EQ(map.linkCount(), 3); // the two ticked photos and the video, in their fans
}

TEST(FolderMap, FilesAndFoldersThatStayAreDimmed)
{
    MapClock time;
    Fixture fixture;
    Map view;
    FolderMap& map = view.map;
    map.show(fixture.items, fixture.plan, {});
    map.frame();

    const auto ticked = map.dotLook(fixture.items[0].id);
    const auto unticked = map.dotLook(fixture.items[2].id);
    const auto offFolder = map.dotLook(fixture.items[3].id);
    const auto loose = map.dotLook(fixture.items[4].id);
    ASSERT_TRUE(ticked && unticked && offFolder && loose);
    EXPECT_EQ(ticked->hub, fixture.plan.buckets[0].id);
    EXPECT_DOUBLE_EQ(ticked->opacity, 1);
    EXPECT_FALSE(unticked->hub);
    EXPECT_TRUE(unticked->dimmed);
    EXPECT_DOUBLE_EQ(unticked->opacity, 0.35);
    EXPECT_FALSE(offFolder->hub);
    EXPECT_TRUE(offFolder->dimmed);
    EXPECT_NEAR(offFolder->border.alphaF(), 0.2, 0.01);
    EXPECT_FALSE(loose->dimmed);
    EXPECT_DOUBLE_EQ(loose->opacity, 1);
    EXPECT_DOUBLE_EQ(map.hubLook(fixture.plan.buckets[1].id)->opacity, 0.35);

    // A spotlight fades every dot off the lit hub.
    map.spotlight(fixture.plan.buckets[2].id);
    EXPECT_DOUBLE_EQ(map.dotLook(fixture.items[0].id)->opacity, 0.15);
    EXPECT_DOUBLE_EQ(map.dotLook(fixture.items[5].id)->opacity, 1);
}

TEST(FolderMap, HubsOfOneAndTwoFoldersAndTheirDots)
{
    MapClock time(true);
    Map view;
    FolderMap& map = view.map;
    std::vector<DariVado> items;
    for (int i = 0; i < 100; ++i)
        items.emplace_back(QStringLiteral("/f/%1.txt").arg(i), DariVado::Kind::text, 1, std::nullopt, std::nullopt);
    map.show(items, VizeVuzi(), {});
    EXPECT_DOUBLE_EQ(map.dotLook(items[0].id)->side, 28); // no hubs: sized by the count
    EXPECT_TRUE(map.hubOrder().empty());

    VizeVuzi plan;
    plan.buckets.push_back(Bucket(QStringLiteral("Texts"), {items[0].id}, QString(), 0, QStringLiteral("Kind")));
    map.show(items, plan, {});
    const auto frame = map.layoutFrame();
    const auto one = map.hubLook(plan.buckets[0].id);
    EXPECT_NEAR(one->position.x(), frame.middle().x(), 1e-6);
    EXPECT_NEAR(one->position.y(), frame.middle().y() + frame.ringRadius(), 1e-6);
    EXPECT_DOUBLE_EQ(one->radius, 20);
    EXPECT_NEAR(map.dotLook(items[0].id)->side, 22.33, 0.01);

    plan.buckets.push_back(Bucket(QStringLiteral("Photos"), {items[1].id}, QString(), 0, QStringLiteral("Kind")));
    map.show(items, plan, {});
    EXPECT_NEAR(map.hubLook(plan.buckets[0].id)->angle, 0, 1e-9);
    EXPECT_NEAR(map.hubLook(plan.buckets[1].id)->angle, M_PI, 1e-9);
    EXPECT_EQ(map.arcCount(), 2);

    // Going home: the arcs and titles of the earlier plan go with its hubs.
    map.show({}, VizeVuzi(), {});
    EXPECT_EQ(map.arcCount(), 0);
    EXPECT_TRUE(map.shownCaptions().isEmpty());
    int texts = 0;
    for (QGraphicsItem* item : map.mapScene()->items())
        texts += dynamic_cast<MapText*>(item) ? 1 : 0;
    EXPECT_EQ(texts, 0);
}

TEST(FolderMap, TheFrameLoopRunsOnlyWhileSomethingMovesAndCanBeSeen)
{
    MapClock time;
    Fixture fixture;
    Map view;
    FolderMap& map = view.map;
    map.setEnergy(0.3);
    EXPECT_FALSE(map.isAnimating()); // nothing shown: no loop

    map.show(fixture.items, fixture.plan, {});
    EXPECT_TRUE(map.isAnimating());
    time.clock.advance(60'000); // at rest energy the dots calm down and the loop ends
    EXPECT_FALSE(map.isAnimating());

    map.wake();
    EXPECT_TRUE(map.isAnimating());
    map.hide();
    time.clock.advance(40);
    EXPECT_FALSE(map.isAnimating()); // hidden: stopped

    map.show();
    waitExposed(&map);
    map.wake();
    EXPECT_TRUE(map.isAnimating());
    map.setOnScreenOverride(false);
    EXPECT_FALSE(map.isAnimating());
    map.wake();
    EXPECT_FALSE(map.isAnimating());
    map.setOnScreenOverride(std::nullopt);

    // A sheet over the window stops the loop and the decoration; closing it resumes them.
    map.setEnergy(0.9);
    EXPECT_TRUE(map.isAnimating());
    EXPECT_TRUE(map.decorRunning());
    QDialog sheet(&map);
    sheet.setWindowModality(Qt::WindowModal);
    sheet.show();
    QApplication::processEvents();
    EXPECT_FALSE(map.isOnScreen());
    EXPECT_FALSE(map.isAnimating());
    EXPECT_FALSE(map.isPulsing());
    EXPECT_FALSE(map.decorRunning());
    sheet.close();
    QApplication::processEvents();
    EXPECT_TRUE(map.isAnimating());
    EXPECT_TRUE(map.decorRunning());
}

TEST(FolderMap, FreeDotsThatNeverCalmStillStopTheLoopEightSecondsAfterTheLastWake)
{
    MapClock time;
    Map view;
    FolderMap& map = view.map;
    std::vector<DariVado> items;
    for (int i = 0; i < 5; ++i)
        items.emplace_back(QStringLiteral("/f/%1.txt").arg(i), DariVado::Kind::text, 1, std::nullopt, std::nullopt);
    map.show(items, VizeVuzi(), {}); // swirl 0.25 until the energy is first set
    time.clock.advance(7'900);
    EXPECT_TRUE(map.isAnimating());
    time.clock.advance(200);
    EXPECT_FALSE(map.isAnimating());

    // At high energy the loop keeps running.
    map.setEnergy(0.9);
    time.clock.advance(20'000);
    EXPECT_TRUE(map.isAnimating());
}

TEST(FolderMap, EnergyDrivesPulsesSwirlAndSweep)
{
    MapClock time;
    Fixture fixture;
    Map view;
    FolderMap& map = view.map;
    map.show(fixture.items, fixture.plan, {});
    EXPECT_DOUBLE_EQ(map.pulseRate(), 0.18);
    EXPECT_DOUBLE_EQ(map.swirlSpeed(), 0.25);
    EXPECT_FALSE(map.decorRunning()); // paused from the first look at rest energy

    struct Case {
        double energy;
        bool pulsing;
        double rate;
        double swirl;
        bool sweep;
    } cases[] = {{0.9, true, 0.06, 1.1, true}, {0.7, true, 0.06, 1.1, true}, {0.5, false, 0.18, 0, false}, {0.25, false, 0.18, 0, false}};
    for (const Case& c : cases) {
        map.setEnergy(c.energy);
        EXPECT_EQ(map.isPulsing(), c.pulsing) << c.energy;
        EXPECT_DOUBLE_EQ(map.pulseRate(), c.rate) << c.energy;
        EXPECT_DOUBLE_EQ(map.swirlSpeed(), c.swirl) << c.energy;
        EXPECT_EQ(map.sweepShown(), c.sweep) << c.energy;
        EXPECT_EQ(map.decorRunning(), c.sweep) << c.energy;
    }

    // Reduced motion: no pulses, no sweep.
    time.defaults.set(QStringLiteral("reduceMotion"), true);
    map.setEnergy(0.9);
    EXPECT_FALSE(map.isPulsing());
    EXPECT_FALSE(map.sweepShown());
}

TEST(FolderMap, TheProgressRingShowsOnlyBetweenTheEnds)
{
    MapClock time(true);
    Map view;
    FolderMap& map = view.map;
    struct Case {
        double progress;
        double shown;
    } cases[] = {{0, 0}, {0.4, 0.4}, {1, 0}, {-0.2, 0}, {1.7, 0}};
    for (const Case& c : cases) {
        map.setProgress(c.progress);
        EXPECT_DOUBLE_EQ(map.progressShown(), c.shown) << c.progress;
    }
}

TEST(FolderMap, ReadsTheWholeNumbersOfCountLabelsOnly)
{
    struct Case {
        const char* text;
        std::optional<qint64> number;
    } cases[] = {{"12", 12}, {"+7", 7}, {"-3", -3}, {"", std::nullopt}, {" 12", std::nullopt}, {"12 files", std::nullopt},
        {"1,200", std::nullopt}, {"+", std::nullopt}, {"99999999999999999999", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(FolderMap::wholeNumber(QString::fromLatin1(c.text)), c.number) << c.text;
}

TEST(FolderMap, ZoomButtonsStepAndFitBack)
{
    MapClock time(true);
    Fixture fixture;
    Map view;
    FolderMap& map = view.map;
    map.show(fixture.items, fixture.plan, {});
    for (int i = 0; i < 10; ++i)
        map.zoomIn();
    EXPECT_DOUBLE_EQ(map.zoom(), 4);
    map.fit();
    EXPECT_DOUBLE_EQ(map.zoom(), 1);
    EXPECT_EQ(map.pan(), QPointF());
    map.zoomOut();
    EXPECT_NEAR(map.zoom(), 1 / 1.35, 1e-12);
    // The orb follows the camera.
    EXPECT_NEAR(map.orbGeometry().width(), map.orbSide() / 1.35, 1.0);
    EXPECT_FALSE(map.canGhost());
}

TEST(FolderMap, ANewPlanWhileHubsGlideAndArcsDrawIn)
{
    MapClock time;
    Fixture fixture;
    Map view;
    FolderMap& map = view.map;
    map.show(fixture.items, fixture.plan, {});
    time.clock.advance(100);
    VizeVuzi other = fixture.plan;
    other.buckets.pop_back();
    map.show(fixture.items, other, {}); // the old hubs and arcs are gone mid-glide
    time.clock.advance(3000);
    EXPECT_EQ(map.shownFolders().size(), 2u);
    const auto hub = map.hubLook(other.buckets[0].id);
    EXPECT_EQ(map.mapScene()->itemAt(hub->position, QTransform()) != nullptr, true); // the disc arrived
}

namespace {

// Folders of several families with names long and short, as a download folder plans them.
struct DownloadsPlan {
    DownloadsPlan()
    {
        const QStringList names {QStringLiteral("Images"), QStringLiteral("Documents"), QStringLiteral("Archives"), QStringLiteral("Installers"),
            QStringLiteral("Audio"), QStringLiteral("Videos"), QStringLiteral("Screenshots"), QStringLiteral("Invoices / 2024"),
            QStringLiteral("Holidays / Rome"), QStringLiteral("Spreadsheets and tables"), QStringLiteral("Fonts"), QStringLiteral("Code")};
        const QStringList reasons {QStringLiteral("Kind"), QStringLiteral("Kind"), QStringLiteral("Kind"), QStringLiteral("Kind"),
            QStringLiteral("Kind"), QStringLiteral("Kind"), QStringLiteral("Screenshots"), QStringLiteral("Invoices"), QStringLiteral("Taken in Rome"),
            QStringLiteral("Kind"), QStringLiteral("Kind"), QStringLiteral("Kind")};
        for (int b = 0; b < names.size(); ++b) {
            std::vector<QUuid> ids;
            for (int i = 0; i < 3 + 7 * (b % 4); ++i) {
                items.emplace_back(QStringLiteral("/f/%1-%2.txt").arg(b).arg(i), DariVado::Kind::text, 1, std::nullopt, std::nullopt);
                ids.push_back(items.back().id);
            }
            plan.buckets.push_back(Bucket(names[b], ids, QStringLiteral("folder"), 0, reasons[b]));
        }
    }
    std::vector<DariVado> items;
    VizeVuzi plan;
};

} // namespace

TEST(FolderMap, EveryHubNameStandsNearerItsOwnHubThanAnyOther)
{
    MapClock time(true);
    Map view;
    FolderMap& map = view.map;
    const DownloadsPlan downloads;
    const std::vector<DariVado>& items = downloads.items;
    const VizeVuzi& plan = downloads.plan;
    map.show(items, plan, {});

    for (const QSize size : {QSize(640, 480), QSize(820, 560), QSize(1000, 700), QSize(1440, 900), QSize(900, 1100)}) {
        map.resize(size);
        QCoreApplication::processEvents();
        time.clock.advance(2000);
        QCoreApplication::processEvents();
        for (const Bucket& bucket : plan.buckets) {
            const auto own = map.hubLook(bucket.id);
            ASSERT_TRUE(own);
            const double mine = QLineF(own->label, own->position).length();
            for (const Bucket& other : plan.buckets) {
                if (other.id == bucket.id)
                    continue;
                EXPECT_LT(mine, QLineF(own->label, map.hubLook(other.id)->position).length())
                    << bucket.name.toStdString() << "'s name is nearer " << other.name.toStdString() << " at " << size.width() << "x" << size.height();
            }
            // Nor is it laid over its own files, where the map has room for twelve fans.
            for (const QUuid& id : size.width() >= 820 ? bucket.itemIDs : std::vector<QUuid>()) {
                const auto dot = map.dotLook(id);
                if (!dot || dot->opacity <= 0)
                    continue;
                EXPECT_GT(QLineF(own->label, dot->position).length(), dot->side)
                    << bucket.name.toStdString() << "'s name covers its files at " << size.width() << "x" << size.height();
            }
        }
    }
}

// Wherever the camera stands (zoomed out, zoomed in, flown to a folder, in a
// small window or a big one), every name the person can see is whole on the
// map, nearer its own hub than any other, and tied to it by a line when it had
// to stand off; a family title is whole or out of sight.
TEST(FolderMap, NamesAreJudgedWhereThePersonSeesThem)
{
    MapClock time(true);
    Map view;
    FolderMap& map = view.map;
    const DownloadsPlan downloads;
    map.show(downloads.items, downloads.plan, {});
    const auto check = [&](const std::string& where) {
        const QRectF screen(QPointF(), QSizeF(map.viewport()->size()));
        int seen = 0, standingOff = 0;
        for (const Bucket& bucket : downloads.plan.buckets) {
            const auto own = map.hubLook(bucket.id);
            if (!own) {
                ADD_FAILURE() << bucket.name.toStdString() << " has no hub";
                continue;
            }
            const QPointF at = map.viewPoint(own->label);
            const QRectF box(at - QPointF(own->labelSize.width(), own->labelSize.height()) / 2, own->labelSize);
            const QPointF rim(own->radius * map.zoom(), own->radius * map.zoom());
            const bool hubSeen = screen.intersects(QRectF(map.viewPoint(own->position) - rim, map.viewPoint(own->position) + rim));
            EXPECT_EQ(own->labelShown, hubSeen) << bucket.name.toStdString() << " " << where;
            if (!own->labelShown || !box.intersects(screen))
                continue;
            ++seen;
            EXPECT_TRUE(screen.contains(box)) << bucket.name.toStdString() << "'s name is cut at the edge " << where;
            const QPointF hub = map.viewPoint(own->position);
            for (const Bucket& other : downloads.plan.buckets) {
                if (other.id != bucket.id) {
                    EXPECT_LT(QLineF(at, hub).length(), QLineF(at, map.viewPoint(map.hubLook(other.id)->position)).length())
                        << bucket.name.toStdString() << "'s name is nearer " << other.name.toStdString() << " " << where;
                }
            }
            const QRectF named(box.topLeft(), QSizeF(box.width(), box.height() + 16));
            standingOff += FolderMapLayout::leader(hub, own->radius * map.zoom(), named, 14).has_value();
        }
        EXPECT_EQ(map.leaderCount(), standingOff) << where;
        for (const QRectF& title : map.titleBoxes())
            EXPECT_TRUE(screen.contains(title) || !title.intersects(screen)) << "a family title is cut " << where;
        return seen;
    };
    for (const QSize size : {QSize(640, 480), QSize(1000, 700), QSize(1440, 900)}) {
        map.resize(size);
        QCoreApplication::processEvents();
        const std::string at = " at " + std::to_string(size.width()) + "x" + std::to_string(size.height());
        map.fit();
        EXPECT_EQ(check("fitted" + at), int(downloads.plan.buckets.size())) << "every name shows on the whole map" << at;
        map.zoomOut();
        check("zoomed out" + at);
        map.fit();
        map.zoomIn();
        map.zoomIn();
        check("zoomed in" + at);
        // A flight to one folder, as a double-click or the showcase makes it.
        map.flyTo(2.2, map.hubLook(downloads.plan.buckets[4].id)->position);
        time.clock.advance(1000);
        EXPECT_GT(check("flown to Audio" + at), 0);
        map.fit();
    }
}

// Names with their counts, the family titles and the files resting round
// their hubs never lie on one another, nor do two hubs' piles of files,
// whatever the window's size and the zoom, also on a crowded ring of thirteen
// folders, in either language; where the ring has room each name stands by
// its own hub.
TEST(FolderMap, NamesTitlesAndRestingFilesNeverCoverEachOther)
{
    DownloadsPlan downloads;
    std::vector<QUuid> slides;
    for (int i = 0; i < 4; ++i) {
        downloads.items.emplace_back(QStringLiteral("/f/slides-%1.key").arg(i), DariVado::Kind::presentation, 1, std::nullopt, std::nullopt);
        slides.push_back(downloads.items.back().id);
    }
    downloads.plan.buckets.push_back(Bucket(QStringLiteral("Presentations"), slides, QStringLiteral("folder"), 0, QStringLiteral("Kind")));
    ASSERT_EQ(downloads.plan.buckets.size(), 13u);
    // Files in no folder swirl round the orb among the hubs.
    for (int i = 0; i < 6; ++i)
        downloads.items.emplace_back(QStringLiteral("/f/loose-%1.mp4").arg(i), DariVado::Kind::video, 1, std::nullopt, std::nullopt);
    for (const bool arabic : {false, true}) {
        L::fixLanguageForRun(arabic);
        QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        const std::string language = arabic ? " in Arabic" : " in English";
        MapClock time(true);
        Map view;
        FolderMap& map = view.map;
        map.show(downloads.items, downloads.plan, {});
        // A text's box a point in from its edges (a title turned along its arc).
        const auto within = [](const QPolygonF& shape) {
            QPointF centre;
            for (int i = 0; i < 4; ++i)
                centre += shape[i] / 4;
            QPolygonF inner;
            for (const QPointF& corner : shape) {
                const QLineF in(corner, centre);
                inner << in.pointAt(std::min(0.5, 1.5 / in.length()));
            }
            return inner;
        };
        const auto check = [&](const std::string& where, bool byHub) {
            std::vector<std::pair<std::string, QPolygonF>> texts;
            for (const Bucket& bucket : downloads.plan.buckets) {
                const auto own = map.hubLook(bucket.id);
                ASSERT_TRUE(own);
                if (!own->labelShown)
                    continue;
                // The name and the count line under it.
                const QPointF at = map.viewPoint(own->label);
                texts.emplace_back(bucket.name.toStdString(), within(QPolygonF(QRectF(at - QPointF(own->labelSize.width(), own->labelSize.height()) / 2,
                                                                  QSizeF(own->labelSize.width(), own->labelSize.height() + 16)))));
            }
            for (const QPolygonF& title : map.titleShapes())
                texts.emplace_back("a family title", within(title));
            for (size_t a = 0; a < texts.size(); ++a)
                for (size_t b = a + 1; b < texts.size(); ++b)
                    EXPECT_FALSE(texts[a].second.intersects(texts[b].second))
                        << texts[a].first << " lies on " << texts[b].first << " " << where << language;
            std::vector<std::pair<QUuid, QRectF>> cards;
            std::vector<QRectF> freeCards;
            const FolderMapLayout::Frame frame = map.layoutFrame();
            for (const DariVado& file : downloads.items) {
                const auto dot = map.dotLook(file.id);
                if (!dot || dot->opacity <= 0)
                    continue;
                const double side = dot->side * map.zoom();
                const QRectF card(map.viewPoint(dot->position) - QPointF(side, side) / 2, QSizeF(side, side));
                // No file, in a folder's pile or swirling free, lies on a name or shows from under it.
                for (const auto& [name, box] : texts)
                    EXPECT_FALSE(box.intersects(QPolygonF(card)))
                        << name << " lies on " << (dot->hub ? "a file" : "a free file") << " " << where << language;
                if (!dot->hub) {
                    freeCards.push_back(card);
                    continue;
                }
                // A pile keeps off its own disc and inside the family arcs' line.
                const auto own = map.hubLook(*dot->hub);
                const QPointF hub = map.viewPoint(own->position);
                const QPointF nearest(std::clamp(hub.x(), card.left(), card.right()), std::clamp(hub.y(), card.top(), card.bottom()));
                EXPECT_GE(QLineF(hub, nearest).length(), own->radius * map.zoom() - 0.5) << "a file lies on its disc " << where << language;
                const QPointF middle = map.viewPoint(frame.middle());
                for (const QPointF corner : {card.topLeft(), card.topRight(), card.bottomLeft(), card.bottomRight()})
                    EXPECT_LT(QLineF(middle, corner).length(), frame.arcRadius() * map.zoom() - 2) << "a file lies on an arc " << where << language;
                // The piles of neighbouring hubs stay apart.
                for (const auto& [hub, other] : cards)
                    EXPECT_FALSE(hub != *dot->hub && other.adjusted(1, 1, -1, -1).intersects(card)) << "two hubs' files mix " << where << language;
                cards.emplace_back(*dot->hub, card);
            }
            // A free file swirls clear of the discs, and, where the ring has
            // room, of the piles (squeezed among names and piles zoomed in,
            // it may brush a card).
            for (const QRectF& free : freeCards) {
                for (const auto& [hub, card] : cards)
                    EXPECT_FALSE(byHub && free.adjusted(1, 1, -1, -1).intersects(card)) << "a free file lies on a pile " << where << language;
                for (const Bucket& bucket : downloads.plan.buckets) {
                    const auto own = map.hubLook(bucket.id);
                    const double rim = own->radius * map.zoom();
                    EXPECT_FALSE(free.adjusted(1, 1, -1, -1).intersects(QRectF(map.viewPoint(own->position) - QPointF(rim, rim), QSizeF(2 * rim, 2 * rim))))
                        << "a free file lies on " << bucket.name.toStdString() << "'s disc " << where << language;
                }
            }
            // Where the ring has room, each name stands by its own hub: at
            // most a step in from the disc, never out by the orb or beyond
            // its files.
            for (const Bucket& bucket : downloads.plan.buckets) {
                const auto own = map.hubLook(bucket.id);
                if (!byHub || !own->labelShown)
                    continue;
                const QPointF at = map.viewPoint(own->label);
                const QRectF box(at - QPointF(own->labelSize.width(), own->labelSize.height()) / 2,
                    QSizeF(own->labelSize.width(), own->labelSize.height() + 16));
                const QPointF hub = map.viewPoint(own->position);
                const QPointF nearest(std::clamp(hub.x(), box.left(), box.right()), std::clamp(hub.y(), box.top(), box.bottom()));
                EXPECT_LE(QLineF(hub, nearest).length() - own->radius * map.zoom(), 60)
                    << bucket.name.toStdString() << "'s name stands away from its hub " << where << language;
            }
        };
        const auto settle = [&] {
            time.clock.advance(2000);
            QCoreApplication::processEvents();
        };
        for (const QSize size : {QSize(820, 560), QSize(1000, 700), QSize(1180, 760), QSize(1440, 900)}) {
            map.resize(size);
            QCoreApplication::processEvents();
            settle();
            const std::string at = " at " + std::to_string(size.width()) + "x" + std::to_string(size.height());
            map.fit();
            settle();
            check("fitted" + at, size.width() >= 1000);
            map.zoomOut();
            settle();
            check("zoomed out" + at, false);
            map.fit();
            map.zoomIn();
            settle();
            check("zoomed in" + at, false);
            map.fit();
        }
        // A picture of the crowded ring in both looks.
        map.resize(1000, 700);
        QCoreApplication::processEvents();
        map.fit();
        settle();
        for (const VK::Look look : {VK::Look::light, VK::Look::dark}) {
            VK::apply(look);
            settle();
            const QString tag = QStringLiteral("%1-%2").arg(look == VK::Look::dark ? "dark" : "light", arabic ? "ar" : "en");
            EXPECT_TRUE(map.grab().save(mapScreenshotFolder(QStringLiteral("map")) + QStringLiteral("/crowded-ring-%1.png").arg(tag)));
        }
        VK::apply(VK::Look::system);
    }
    L::fixLanguageForRun(false);
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

// A folder's disc is drawn whole at every zoom: zoomed out, its picture is
// made smaller than the disc's size in points and must still hold all of it.
TEST(FolderMap, AHubsDiscIsDrawnWholeAtAnyZoom)
{
    for (const double zoom : {0.4, 0.74, 1.0, 2.2}) {
        FolderMapItems::HubDisc disc;
        disc.resize(24);
        disc.color = QColor(80, 90, 255);
        QImage image(240, 240, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.translate(120, 120);
        painter.scale(zoom, zoom);
        disc.paint(&painter, nullptr, nullptr);
        painter.end();
        const int d = int(std::lround(0.5 * 24 * zoom));
        for (const QPoint side : {QPoint(d, 0), QPoint(0, d)}) {
            const int after = qAlpha(image.pixel(QPoint(120, 120) + side));
            const int before = qAlpha(image.pixel(QPoint(120, 120) - side));
            EXPECT_GT(after, 0) << "zoom " << zoom;
            EXPECT_NEAR(after, before, 40) << "zoom " << zoom;
        }
    }
}

// An Arabic family title is drawn whole in its low box: the tops of its tall
// letters are not cut where a box measured for Latin letters ends.
TEST(MapText, ArabicTitlesKeepTheTopsOfTheirLetters)
{
    const auto inkTop = [](double boxHeight) {
        MapText title(10.5, QFont::Bold, Qt::black);
        title.setStyled(QStringLiteral("حسب نوع الملف — ٦"), 1.2);
        title.setSize({220, boxHeight});
        QImage image(300, 120, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.translate(150, 60);
        title.paint(&painter, nullptr, nullptr);
        painter.end();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 0)
                    return y;
        return -1;
    };
    ASSERT_GE(inkTop(60), 0);
    EXPECT_EQ(inkTop(15), inkTop(60));
}

// Letter spacing pulls joined Arabic letters apart: styled Arabic titles keep none.
TEST(MapText, ArabicTitlesAreNeverLetterSpaced)
{
    MapText title(10.5, QFont::Bold, Qt::black);
    title.setStyled(QStringLiteral("BY KIND OF FILE"), 1.2);
    EXPECT_NEAR(title.font().letterSpacing(), 1.2, 0.1);
    title.setStyled(QStringLiteral("حسب نوع الملف — ٢"), 1.2);
    EXPECT_DOUBLE_EQ(title.font().letterSpacing(), 0);
}
