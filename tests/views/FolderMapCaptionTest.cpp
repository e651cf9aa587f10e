#include "MapFixture.h"

#include "views/FolderMap.h"
#include "views/MapOverlay.h"

#include <QApplication>

namespace {

struct Live {
    Live()
    {
        map.resize(1000, 700);
        map.show();
        waitExposed(&map);
    }
    FolderMap map;
};

} // namespace

TEST(FolderMapCaption, TypesFourCharactersAStepWithACursor)
{
    MapClock time;
    Live view;
    FolderMap& map = view.map;
    map.speak(QStringLiteral("0123456789"));
    EXPECT_EQ(map.captionShown(), QStringLiteral("0123 ▍"));
    EXPECT_TRUE(map.isSpeaking());
    time.clock.advance(34);
    EXPECT_EQ(map.captionShown(), QStringLiteral("01234567 ▍"));
    time.clock.advance(34);
    EXPECT_EQ(map.captionShown(), QStringLiteral("0123456789"));
    EXPECT_FALSE(map.isSpeaking());

    // Characters as a person sees them: a flag and an accented letter are one each.
    map.speak(QStringLiteral("e\u0301\U0001F1EC\U0001F1E7ab!"));
    EXPECT_EQ(map.captionShown(), QStringLiteral("e\u0301\U0001F1EC\U0001F1E7ab ▍"));
    // A new line cuts the old one off; four characters or fewer show whole at once.
    map.speak(QStringLiteral("Done"));
    EXPECT_EQ(map.captionShown(), QStringLiteral("Done"));
    map.speak(QString());
    EXPECT_TRUE(map.captionShown().isEmpty());
}

TEST(FolderMapCaption, TheBoxIsSizedForTheWholeLineAndCentredInTheFreePart)
{
    MapClock time(true);
    Live view;
    FolderMap& map = view.map;
    map.speak(QStringLiteral("Reading"));
    EXPECT_EQ(map.captionShown(), QStringLiteral("Reading")); // reduced motion: whole at once
    EXPECT_FALSE(map.isSpeaking());
    const QRect box = map.captionGeometry();
    EXPECT_EQ(box.height(), 44);
    EXPECT_EQ(box.bottom() + 1, 700 - 22);
    // The overlay's 274 points stay free at the leading side.
    EXPECT_NEAR(box.center().x() + 0.5, 274 + (1000 - 274) / 2.0, 1.0);
    map.speak(QString(400, QLatin1Char('w')));
    EXPECT_LE(map.captionGeometry().width(), std::min(1000 - 274 - 160, 620));
    map.resize(600, 500);
    map.speak(QStringLiteral("A long line that will need to wrap somewhere in a narrow map"));
    EXPECT_LE(map.captionGeometry().width(), 240);
    EXPECT_GT(map.captionGeometry().height(), 44);
}

TEST(FolderMapMoments, DiscoveriesLeaveEverySixTenthsAndLandInOrder)
{
    MapClock time;
    Live view;
    FolderMap& map = view.map;
    for (const char* text : {"A trip", "3 invoices", "Copies"})
        map.discover(QString::fromLatin1(text), Qt::blue, std::nullopt);
    EXPECT_TRUE(map.isDiscovering());
    EXPECT_EQ(map.effectCount(QStringLiteral("chip")), 1);
    time.clock.advance(1390);
    EXPECT_EQ(map.hud()->found(), QStringList {QStringLiteral("A trip")});
    time.clock.advance(1990 - 1390);
    EXPECT_EQ(map.hud()->found().size(), 2);
    time.clock.advance(2590 - 1990);
    EXPECT_EQ(map.hud()->found(), (QStringList {QStringLiteral("A trip"), QStringLiteral("3 invoices"), QStringLiteral("Copies")}));
    EXPECT_FALSE(map.isDiscovering());

    // Hidden, they land at once and in order.
    map.resetMoments();
    map.hide();
    map.discover(QStringLiteral("One"), Qt::blue, std::nullopt);
    map.discover(QStringLiteral("Two"), Qt::blue, std::nullopt);
    EXPECT_EQ(map.hud()->found(), (QStringList {QStringLiteral("One"), QStringLiteral("Two")}));
    EXPECT_FALSE(map.isDiscovering());
}

TEST(FolderMapMoments, ScanCelebrateAndRewindDrawTheirRingsUnlessStill)
{
    {
        MapClock time;
        Live view;
        FolderMap& map = view.map;
        map.scan();
        EXPECT_EQ(map.effectCount(QStringLiteral("ripple")), 0);
        time.clock.advance(1150);
        EXPECT_EQ(map.effectCount(QStringLiteral("ripple")), 3);
        map.rewind();
        EXPECT_EQ(map.effectCount(QStringLiteral("arc")), 1);
        time.clock.advance(3000);
        EXPECT_EQ(map.effectCount(QStringLiteral("ripple")) + map.effectCount(QStringLiteral("arc")), 0);
    }
    MapClock time(true);
    Live view;
    FolderMap& map = view.map;
    map.scan();
    map.celebrate(80, 120);
    time.clock.advance(3000);
    EXPECT_EQ(map.effectCount(QStringLiteral("ripple")), 0);
    EXPECT_TRUE(map.hud()->savedShown()); // the score and time saved still show
    map.rewind();
    EXPECT_FALSE(map.hud()->savedShown());
    EXPECT_EQ(map.effectCount(QStringLiteral("arc")), 0);
}
