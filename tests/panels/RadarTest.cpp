#include "HomeFixture.h"

#include "panels/RadarBlip.h"
#include "panels/RadarStyle.h"
#include "panels/RadarView.h"
#include "planning/FolderSurvey.h"

#include <QLineF>
#include <algorithm>

namespace {

MainFolder made(const QString& name, double bearing) { return {name, QStringLiteral("/x/") + name, QStringLiteral("folder"), bearing, {}}; }

FolderSurvey survey(int screenshots, int pictures, int documents, int installers, int others)
{
    FolderSurvey s;
    s.screenshots = screenshots;
    s.pictures = pictures;
    s.documents = documents;
    s.installers = installers;
    s.files = screenshots + pictures + documents + installers + others;
    return s;
}

int motesOf(const RadarView& radar, const QString& folder, std::optional<int> group = std::nullopt)
{
    int n = 0;
    for (const RadarView::Mote& m : radar.motes())
        n += m.folder == folder && (!group || m.kind == *group);
    return n;
}

} // namespace

TEST(RadarStyleTest, ChoiceAndWords)
{
    Defaults defaults;
    Defaults::replaceStandard(&defaults);
    EXPECT_EQ(RadarStyle::chosen(), RadarStyle::Kind::sonar);
    for (const char* stored : {"Orbits", "spiral", ""}) {
        defaults.setString(RadarStyle::styleKey, QLatin1String(stored));
        EXPECT_EQ(RadarStyle::chosen(), RadarStyle::Kind::sonar) << stored;
    }
    defaults.setString(RadarStyle::styleKey, QStringLiteral("galaxy"));
    EXPECT_EQ(RadarStyle::chosen(), RadarStyle::Kind::galaxy);
    // Choosing the style it already has still tells every radar.
    int told = 0;
    const QMetaObject::Connection heard = QObject::connect(&RadarStyle::notices(), &RadarStyle::changed, [&] { ++told; });
    RadarStyle::setChosen(RadarStyle::Kind::galaxy);
    QObject::disconnect(heard);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(defaults.string(RadarStyle::styleKey), QStringLiteral("galaxy"));
    EXPECT_TRUE(RadarStyle::showsPictures());
    defaults.setString(RadarStyle::picturesKey, QStringLiteral("no"));
    EXPECT_TRUE(RadarStyle::showsPictures());
    RadarStyle::setShowsPictures(false);
    EXPECT_FALSE(RadarStyle::showsPictures());
    EXPECT_EQ(RadarStyle::words(RadarStyle::Kind::orbits), QStringLiteral("Orbits"));
    EXPECT_EQ(RadarStyle::help(RadarStyle::Kind::sonar), QStringLiteral("A sweep finds each file and draws it into its folder."));
    EXPECT_EQ(RadarStyle::kindColours().size(), 5u);
    Defaults::replaceStandard(nullptr);
}

// Dots per group, one swarm per folder, replaced when the folder is shown again.
TEST_F(HomeTest, RadarSendsDotsPerGroup)
{
    for (const auto& [count, dots] : std::vector<std::pair<int, int>> {{0, 0}, {1, 2}, {4, 4}, {25, 8}, {26, 9}, {5000, 9}})
        EXPECT_EQ(RadarView::dotsFor(count), dots) << count;

    RadarView radar;
    radar.resize(600, 600);
    radar.setFolders({made(QStringLiteral("A"), 40), made(QStringLiteral("B"), 200)});
    radar.show(survey(1, 4, 25, 0, 30), QStringLiteral("/x/A"));
    EXPECT_EQ(motesOf(radar, QStringLiteral("/x/A"), 0), 2);
    EXPECT_EQ(motesOf(radar, QStringLiteral("/x/A"), 1), 4);
    EXPECT_EQ(motesOf(radar, QStringLiteral("/x/A"), 2), 8);
    EXPECT_EQ(motesOf(radar, QStringLiteral("/x/A"), 3), 0);
    EXPECT_EQ(motesOf(radar, QStringLiteral("/x/A"), 4), 9);
    radar.show(survey(0, 0, 0, 0, 0), QStringLiteral("/x/B"));
    EXPECT_EQ(motesOf(radar, QStringLiteral("/x/B")), 0);
    EXPECT_EQ(radar.blip(QStringLiteral("/x/B"))->countText(), QStringLiteral("Already tidy"));
    radar.show(survey(0, 0, 1, 0, 0), QStringLiteral("/x/A"));
    EXPECT_EQ(motesOf(radar, QStringLiteral("/x/A")), 2);
    radar.resetBlips();
    EXPECT_TRUE(radar.motes().empty());
    EXPECT_TRUE(radar.blips().isEmpty());
}

// The rings pass behind each folder's name and count, never through them, in
// every style; a tile's text box widens with a longer count.
TEST_F(HomeTest, RadarRingsKeepOutOfTheNames)
{
    for (const RadarStyle::Kind style : RadarStyle::allCases) {
        RadarStyle::setChosen(style);
        RadarView radar;
        radar.resize(520, 520);
        // Bearings that put names on the rings: at the sides and the top.
        radar.setFolders({made(QStringLiteral("Downloads"), 90), made(QStringLiteral("Desktop"), 270), made(QStringLiteral("Documents"), 0),
            made(QStringLiteral("Pictures"), 180)});
        for (RadarBlip* tile : radar.blips())
            tile->hide(); // only the radar's own drawing is looked at
        QImage image(radar.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        radar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren); // no window background: only the radar's own lines
        for (const RadarBlip* tile : radar.blips()) {
            const QRect box = tile->textBox().translated(tile->pos()).toAlignedRect().intersected(image.rect());
            ASSERT_FALSE(box.isEmpty());
            int inked = 0;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    inked += qAlpha(image.pixel(x, y)) > 0;
            EXPECT_EQ(inked, 0) << tile->folder().name.toStdString() << " in " << RadarStyle::rawValue(style).toStdString();
        }
    }
    RadarStyle::setChosen(RadarStyle::Kind::sonar);
    RadarBlip tile(made(QStringLiteral("A"), 0));
    const double waiting = tile.textBox().width();
    tile.scanning();
    EXPECT_LT(tile.textBox().width(), waiting); // "Scanning…" is shorter than "Waiting to scan"
    EXPECT_LE(tile.textBox().width(), tile.width());
}

// The files in flight pass behind each tile's name, never over it:
// sampled through a whole run of the two styles whose files circle, with the
// tiles themselves hidden so only the radar's own drawing is looked at (the
// sonar's sweep washes lightly over everything, names too).
TEST_F(HomeTest, FlyingFilesKeepOffTheTiles)
{
    defaults.set(QStringLiteral("reduceMotion"), false);
    for (const RadarStyle::Kind style : {RadarStyle::Kind::orbits, RadarStyle::Kind::galaxy}) {
        RadarStyle::setChosen(style);
        RadarView radar;
        radar.resize(560, 560);
        radar.setFolders({made(QStringLiteral("Downloads"), 60), made(QStringLiteral("Desktop"), 250), made(QStringLiteral("Documents"), 150)});
        radar.QWidget::show();
        for (RadarBlip* tile : radar.blips())
            radar.show(survey(6, 6, 20, 4, 30), tile->folder().url);
        int crossings = 0;
        const double started = RadarView::now();
        while (radar.isRunning() && RadarView::now() - started < 10) {
            clock.advance(99);
            // The names as they read now (the counts roll up as files land); the
            // rings keep out of them too, so any ink there is a file's.
            std::vector<QRect> keptClear;
            for (const RadarBlip* tile : radar.blips())
                keptClear.push_back(tile->textBox().translated(tile->pos()).toAlignedRect());
            for (const RadarView::Mote& mote : radar.motes())
                for (const QRect& box : keptClear)
                    crossings += mote.opacity > 0 && box.contains(mote.at.toPoint());
            for (RadarBlip* tile : radar.blips())
                tile->hide();
            QImage image(radar.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            radar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            for (RadarBlip* tile : radar.blips())
                tile->QWidget::show();
            for (const QRect& box : keptClear) {
                const QRect seen = box.intersected(image.rect());
                int inked = 0;
                for (int y = seen.top(); y <= seen.bottom(); ++y)
                    for (int x = seen.left(); x <= seen.right(); ++x)
                        inked += qAlpha(image.pixel(x, y)) > 0;
                ASSERT_EQ(inked, 0) << RadarStyle::rawValue(style).toStdString() << " at " << RadarView::now() - started << " s";
            }
            // Close round a name or a ring a file has all but faded: none is
            // seen cut off by a tile's edge. (A pinged tile's halo spreads
            // there on purpose; those moments are left out.)
            const bool pinging = std::any_of(radar.blips().begin(), radar.blips().end(), [](RadarBlip* tile) { return tile->pingProgress().has_value(); });
            if (pinging)
                continue;
            for (const RadarBlip* tile : radar.blips()) {
                const QRect name = tile->textBox().translated(tile->pos()).toAlignedRect();
                const QPointF ring = QPointF(tile->pos()) + QPointF(tile->width() / 2.0, RadarBlip::tileCentre);
                const QRect near = name.adjusted(-10, -10, 10, 10).united(QRectF(ring.x() - 38, ring.y() - 38, 76, 76).toAlignedRect());
                for (int y = std::max(0, near.top()); y <= std::min(image.height() - 1, near.bottom()); ++y)
                    for (int x = std::max(0, near.left()); x <= std::min(image.width() - 1, near.right()); ++x) {
                        const bool byName = name.adjusted(-9, -9, 9, 9).contains(x, y);
                        const bool byRing = QLineF(ring, QPointF(x, y)).length() <= RadarBlip::ringRadius + 8;
                        if (byName || byRing) {
                            ASSERT_LE(qAlpha(image.pixel(x, y)), 90) << RadarStyle::rawValue(style).toStdString() << " at (" << x << ", " << y << ")";
                        }
                    }
            }
        }
        EXPECT_GT(crossings, 0) << RadarStyle::rawValue(style).toStdString() << ": no file ever passed a tile";
    }
    RadarStyle::setChosen(RadarStyle::Kind::sonar);
}

// With motion on, the radar runs 30 frames a second while files fly and rests
// once the last has landed and the sweep has turned twice; in every style.
TEST_F(HomeTest, RadarRestsAfterTheLastLanding)
{
    defaults.set(QStringLiteral("reduceMotion"), false);
    for (const RadarStyle::Kind style : RadarStyle::allCases) {
        RadarStyle::setChosen(style);
        RadarView radar;
        radar.resize(600, 600);
        radar.setFolders({made(QStringLiteral("A"), 40), made(QStringLiteral("B"), 200)});
        radar.QWidget::show();
        EXPECT_FALSE(radar.isRunning());
        radar.show(survey(30, 10, 40, 3, 50), QStringLiteral("/x/A"));
        EXPECT_TRUE(radar.isRunning());
        const double started = RadarView::now();
        double landedAt = -1;
        while (radar.isRunning() && RadarView::now() - started < 20) {
            clock.advance(33);
            const bool all = std::all_of(radar.motes().begin(), radar.motes().end(), [](const auto& m) { return m.landed; });
            if (all && landedAt < 0)
                landedAt = RadarView::now() - started;
        }
        EXPECT_FALSE(radar.isRunning()) << RadarStyle::rawValue(style).toStdString();
        const double rested = RadarView::now() - started;
        EXPECT_GE(rested, RadarView::runSeconds);
        EXPECT_GT(landedAt, 0.5); // the swarm was in flight first
        EXPECT_LT(rested, std::max(landedAt, RadarView::runSeconds) + 0.1);
        for (const RadarView::Mote& m : radar.motes())
            EXPECT_EQ(m.opacity, 0);
        // A style change replays the swarm.
        RadarStyle::setChosen(style);
        EXPECT_TRUE(radar.isRunning());
        EXPECT_FALSE(radar.motes().front().landed);
    }
    RadarStyle::setChosen(RadarStyle::Kind::sonar);
}

// The sonar sweep pings each tile as it passes its bearing, also across the top.
TEST_F(HomeTest, SweepPingsTilesItPasses)
{
    defaults.set(QStringLiteral("reduceMotion"), false);
    RadarStyle::setChosen(RadarStyle::Kind::sonar);
    RadarView radar;
    radar.resize(600, 600);
    radar.setFolders({made(QStringLiteral("A"), 5), made(QStringLiteral("B"), 180)});
    radar.QWidget::show();
    radar.show(survey(0, 0, 0, 0, 0), QStringLiteral("/x/A"));
    radar.show(survey(0, 0, 0, 0, 0), QStringLiteral("/x/B"));
    // Just past the top of the second turn: A (at 5°) was pinged on the wrap.
    while (radar.sweepAngle(RadarView::now()) < 350 && radar.isRunning())
        clock.advance(33);
    const qint64 before = clock.elapsedMs();
    while (radar.sweepAngle(RadarView::now()) >= 350 || radar.sweepAngle(RadarView::now()) < 20)
        clock.advance(33);
    EXPECT_TRUE(radar.blip(QStringLiteral("/x/A"))->pingProgress().has_value());
    EXPECT_FALSE(radar.blip(QStringLiteral("/x/B"))->pingProgress().has_value());
    EXPECT_LT(clock.elapsedMs() - before, 1000);
}

// A tile's ring and count: mess and colour from the number of loose files.
TEST_F(HomeTest, TileShowsMessByCount)
{
    struct Case {
        int files;
        double ring;
        const VKColor* colour;
        const char* count;
    };
    for (const Case& c : {Case {0, 0.06, &VK::ok(), "Already tidy"}, Case {1, 0.06, &VK::accent(), "1 loose file"},
             Case {72, 0.6, &VK::accent(), "72 loose files"}, Case {73, 73 / 120.0, &VK::warn(), "73 loose files"},
             Case {500, 1.0, &VK::warn(), "500 loose files"}}) {
        RadarBlip tile(made(QStringLiteral("A"), 0));
        EXPECT_EQ(tile.ringEnd(), 0);
        EXPECT_EQ(tile.countText(), QStringLiteral("Waiting to scan"));
        FolderSurvey s;
        s.files = c.files;
        tile.show(s);
        clock.advance(1000);
        EXPECT_NEAR(tile.ringEnd(), c.ring, 1e-9) << c.files;
        EXPECT_EQ(tile.color().light, c.colour->light) << c.files;
        EXPECT_EQ(tile.countText(), QLatin1String(c.count));
    }
    // A tile that goes away takes its pending count updates with it.
    auto* tile = new RadarBlip(made(QStringLiteral("A"), 0));
    FolderSurvey s;
    s.files = 40;
    tile->show(s);
    delete tile;
    clock.advance(1000);
}
