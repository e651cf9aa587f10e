/*
 * Checks FolderMap's typed caption and its short moments: discovery chips, scan ripples and the
 * rewind arc. The tests step a MapClock by hand and compare what the map shows at set times, with
 * motion on or reduced. The clock is made before the map in each test, so it also outlives it.
 */
#include "MapFixture.h"

#include "design/Pill.h"
#include "views/FolderMap.h"
#include "views/MapOverlay.h"

#include <QApplication>

namespace {

struct Live {
    Live()
    {
        map.resize(1000, 700);
        map.show();
        // The map must really be on screen: a hidden one skips the chips' flights, as the
        // discovery test shows.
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
    // The first four characters stand at once and each 34 ms add four more, so ten characters show
    // as 4, 8 and 10. The cursor goes with the last step.
    EXPECT_EQ(map.captionShown(), QStringLiteral("0123 ▍"));
    EXPECT_TRUE(map.isSpeaking());
    time.clock.advance(34);
    EXPECT_EQ(map.captionShown(), QStringLiteral("01234567 ▍"));
    time.clock.advance(34);
    EXPECT_EQ(map.captionShown(), QStringLiteral("0123456789"));
    EXPECT_FALSE(map.isSpeaking());

    // Characters as a person sees them: a flag and an accented letter are one each.
    map.speak(QStringLiteral("e\u0301\U0001F1EC\U0001F1E7ab!"));
    // The accented e and the flag take two and four UTF-16 units, yet count as one character each.
    // With a and b that makes four, so only the exclamation mark waits.
    EXPECT_EQ(map.captionShown(), QStringLiteral("e\u0301\U0001F1EC\U0001F1E7ab ▍"));
    // A new line cuts the old one off; four characters or fewer show whole at once.
    map.speak(QStringLiteral("Done"));
    EXPECT_EQ(map.captionShown(), QStringLiteral("Done"));
    map.speak(QString());
    EXPECT_TRUE(map.captionShown().isEmpty());
}

// The caption stands in one column with the window's notices: centred on the
// map's whole width whatever the overlay in the top corner does, as wide as
// its sentence needs (a short sentence keeps one line), never on the zoom
// buttons, in either reading direction.
TEST(FolderMapCaption, TheBoxIsSizedForTheWholeLineAndCentredOnTheMap)
{
    for (const bool arabic : {false, true}) {
        // The direction belongs to the whole application, so it is put back after the loop;
        // otherwise later tests would run right to left.
        QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        const std::string language = arabic ? " right to left" : " left to right";
        MapClock time(true);
        Live view;
        FolderMap& map = view.map;
        // Worked out afresh at each check, because the buttons move when the map is resized. mapTo
        // brings them into the map's coordinates, where the caption's box is given.
        const auto buttons = [&] {
            const QWidget* zoom = map.findChild<Pill*>()->parentWidget();
            return QRect(zoom->mapTo(&map, QPoint()), zoom->size());
        };
        for (const QSize size : {QSize(1000, 700), QSize(692, 730), QSize(600, 500), QSize(420, 400)}) {
            map.resize(size);
            QCoreApplication::processEvents();
            const std::string at = " at " + std::to_string(size.width()) + "x" + std::to_string(size.height()) + language;
            for (const QString& line : {QStringLiteral("Reading"), QStringLiteral("All tidy. 6 files are in 2 folders, and nothing was deleted."),
                     QStringLiteral("راجع ما لست متأكدًا منه: ٦ ملفات"), QString(400, QLatin1Char('w'))}) {
                map.speak(line);
                EXPECT_EQ(map.captionShown(), line); // reduced motion: whole at once
                EXPECT_FALSE(map.isSpeaking());
                const QRect box = map.captionGeometry();
                // QRect's right edge is left + width - 1, so its centre falls half a pixel short.
                // A box 100 wide at 450 ends at 549 and gives 499; adding 0.5 makes 499.5, within
                // 1 of 500.
                EXPECT_NEAR(box.center().x() + 0.5, size.width() / 2.0, 1.0) << at;
                EXPECT_GE(box.left(), 0) << at;
                EXPECT_LE(box.right(), size.width()) << at;
                EXPECT_LE(box.width(), 620) << at;
                EXPECT_FALSE(box.intersects(buttons())) << "the caption lies on the zoom buttons" << at;
                EXPECT_LE(box.bottom() + 1, size.height() - 22) << at;
                // Narrower maps may wrap the sentence, and the unbroken run of 400 letters is left
                // out by its length.
                if (line.size() < 70 && size.width() >= 692) {
                    EXPECT_EQ(box.height(), 44) << "a short sentence wraps" << at;
                }
            }
        }
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST(FolderMapMoments, DiscoveriesLeaveEverySixTenthsAndLandInOrder)
{
    MapClock time;
    Live view;
    FolderMap& map = view.map;
    for (const char* text : {"A trip", "3 invoices", "Copies"})
        map.discover(QString::fromLatin1(text), Qt::blue, std::nullopt);
    EXPECT_TRUE(map.isDiscovering());
    // Three are queued but only one chip is out. They leave 600 ms apart, so once the first has
    // landed by 1390 the others follow by 1990 and 2590.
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
    // resetMoments emptied the earlier list, and the clock has not moved since the two calls.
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
        // The ripples start late: none is there right after the scan, and three are by 1150 ms.
        // The arc of a rewind is there at once.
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
    // Rewinding takes the saved score down even with motion reduced; only the arc is left out.
    map.rewind();
    EXPECT_FALSE(map.hud()->savedShown());
    EXPECT_EQ(map.effectCount(QStringLiteral("arc")), 0);
}
