/*
 * Renders the home window over prepared folders, grabs it as PNG files, and checks a few facts by
 * code, such as the tour card covering no folder's tile. Each test loops over both languages and
 * both looks, and sets language, layout direction and look before it builds a new HomeScreen to
 * grab. Where a scan is shown, the test starts it, waits for the survey, then advances the
 * fixture's clock by hand, so the moment pictured is a chosen one. Look and layout direction
 * outlast the windows, so each test puts them back at its end.
 */
#include "HomeFixture.h"

#include "moves/Mover.h"
#include "moves/Savings.h"
#include "design/VKType.h"
#include "panels/HomeTour.h"
#include "panels/RadarBlip.h"
#include "panels/RadarStyle.h"
#include "panels/RadarView.h"
#include "panels/TourOverlay.h"

#include <QApplication>
#include <utility>

namespace {

// The file name comes from the arguments: "first-run" in the light look and English gives
// first-run-light-en.png. A look other than dark is labelled light. Two pictures with the same
// name, look and language would land on one file, so callers need distinct names. A failed write
// is reported with its path and the test goes on.
void save(QWidget& widget, const QString& name, VK::Look look, bool arabic)
{
    const QString path = QStringLiteral("%1/%2-%3-%4.png")
                             .arg(screenshotFolder(QStringLiteral("home")), name, look == VK::Look::dark ? "dark" : "light", arabic ? "ar" : "en");
    EXPECT_TRUE(widget.grab().save(path)) << path.toStdString();
}

// The cards' windows as the real window hooks them, so the cards show live;
// `otherMacs` names the person's other computers the storage card speaks of.
void hookCards(HomeScreen& home, const QStringList& otherMacs = {})
{
    HomeScreen::Hooks hooks;
    hooks.showStorage = [] {};
    hooks.reviewTrash = [] {};
    // With no names the hook stays unset, instead of returning an empty list. The lambda holds its
    // own copy of the list, so it does not depend on the caller's argument staying alive.
    if (!otherMacs.isEmpty())
        hooks.otherMacs = [otherMacs] { return otherMacs; };
    home.setHooks(hooks);
}

} // namespace

// The home screen as a person sees it: the first run, the ordinary screen with
// savings, each radar style in flight, and a tour step; light and dark,
// English and Arabic.
TEST_F(HomeTest, HomeScreenshots)
{
    fill(QStringLiteral("Desktop"), 14, QStringLiteral("png"), QStringLiteral("Screenshot 2025-03-0"));
    fill(QStringLiteral("Desktop"), 9, QStringLiteral("pdf"), QStringLiteral("invoice"));
    fill(QStringLiteral("Downloads"), 60, QStringLiteral("zip"), QStringLiteral("archive"));
    fill(QStringLiteral("Downloads"), 25, QStringLiteral("deb"), QStringLiteral("setup"));
    fill(QStringLiteral("Documents"), 6, QStringLiteral("docx"), QStringLiteral("letter"));
    std::vector<Mover::Pair> pairs;
    // All 40 photos share one destination, and the move is given the same journal that the screens
    // below are built with.
    for (int i = 0; i < 40; ++i) {
        const QString path = folder(QStringLiteral("Pictures/holiday %1.jpg").arg(i));
        ASSERT_TRUE(TestSupport::writeFile(path, "x"));
        pairs.push_back({path, folder(QStringLiteral("Pictures/Holiday"))});
    }
    Mover::perform(journal, pairs, QStringLiteral("Tidied Pictures"), folder(QStringLiteral("Pictures")));
    // A fixed figure that does not depend on the tiny files above: 3,450,000,000 bytes is 3.45 GB
    // in decimal units.
    Savings::setBytesFreed(3'450'000'000);
    FolderLibrary::setChosen({folder(QStringLiteral("Desktop")), folder(QStringLiteral("Downloads")), folder(QStringLiteral("Documents"))});

    for (const bool arabic : {false, true}) {
        LanguageScope language(arabic);
        // Direction belongs to the whole application and is set apart from the language, so each
        // pass must set both to keep them matched.
        qApp->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        for (const VK::Look look : {VK::Look::light, VK::Look::dark}) {
            VK::apply(look);
            // Both settings are needed on each pass, because the previous pass ended with setup
            // marked done and reduced motion off.
            FolderLibrary::setSetupDone(false);
            defaults.set(QStringLiteral("reduceMotion"), true);
            {
                // The inner block destroys this window before setup is marked done, so the
                // settings below do not change under a live first-run screen.
                HomeScreen home(pool, journal);
                hookCards(home);
                VKWindow::style(&home);
                home.resize(1280, 774);
                home.show();
                // The condition is never true, so the wait runs to its limit of 20: a plain pause
                // before the picture is taken.
                waitUntil([] { return false; }, 20);
                save(home, QStringLiteral("first-run"), look, arabic);
            }
            FolderLibrary::setSetupDone(true);
            defaults.set(QStringLiteral("tourSeen"), true);
            defaults.set(QStringLiteral("reduceMotion"), false);
            for (const RadarStyle::Kind style : RadarStyle::allCases) {
                // The style is chosen before its screen is built, and each style has a fresh
                // screen, so no flight carries over from the one before.
                RadarStyle::setChosen(style);
                HomeScreen home(pool, journal);
                hookCards(home);
                VKWindow::style(&home);
                home.resize(1280, 774);
                home.show();
                home.pace = 0.05;
                home.scanFolders();
                // The clock is moved only after the survey is in; a failure here ends the test
                // before a half-scanned radar is pictured.
                ASSERT_TRUE(surveyed(home, MainFolder::chosen()));
                // Part way through the flight: ticks run on the fake clock.
                const double flying = style == RadarStyle::Kind::sonar ? 1600 : 1900;
                // Small steps let the animation tick along the way instead of jumping. The last
                // step may pass the target: for 1600 the loop runs 49 times and reaches 1617, for
                // 1900 it runs 58 times and reaches 1914.
                for (int t = 0; t < flying; t += 33)
                    clock.advance(33);
                waitUntil([] { return false; }, 20);
                save(home, QStringLiteral("radar-") + RadarStyle::rawValue(style), look, arabic);
                if (style == RadarStyle::Kind::sonar) {
                    // Another 80 steps of 100 add 8000 to the same screen's clock. Doing this for
                    // one style gives a single "ordinary" and "tour-step" picture for each look
                    // and language.
                    for (int t = 0; t < 8000; t += 100)
                        clock.advance(100);
                    waitUntil([] { return false; }, 20);
                    save(home, QStringLiteral("ordinary"), look, arabic);
                    defaults.set(QStringLiteral("reduceMotion"), true);
                    HomeTour::Window window;
                    auto* tour = new TourOverlay(HomeTour::homeSteps(home, window));
                    // The areas to avoid are handed over before the tour starts, so they are known
                    // when its card is first placed.
                    tour->keepClear = HomeTour::radarFigures(home);
                    tour->start(&home);
                    clock.advance(10);
                    tour->nextPressed();
                    clock.advance(500);
                    waitUntil([] { return false; }, 20);
                    save(home, QStringLiteral("tour-step"), look, arabic);
                    // The card beside the list keeps clear of every folder's tile and of the hub.
                    const QRect card(tour->card()->mapTo(&home, QPoint(0, 0)), tour->card()->size());
                    // Card, hub and tiles are all translated into the home window's coordinates,
                    // since intersects means nothing between rectangles with different origins.
                    // toAlignedRect rounds outwards, so a box from 10.4 to 20.6 covers 10 to 21
                    // and even a part-pixel overlap counts.
                    const QRect hub = home.radar()->hubBox().toAlignedRect();
                    if (arabic) { // in the English window there is no room beside the list clear of both
                        EXPECT_FALSE(card.intersects(QRect(home.radar()->mapTo(&home, hub.topLeft()), hub.size())));
                    }
                    // Unlike the hub, the tiles must be clear in both languages; a failure names
                    // the folder whose tile is covered.
                    for (const RadarBlip* tile : home.radar()->blips()) {
                        const QRect drawn = tile->drawnBox().toAlignedRect();
                        EXPECT_FALSE(card.intersects(QRect(tile->mapTo(&home, drawn.topLeft()), drawn.size())))
                            << tile->folder().name.toStdString();
                    }
                    tour->finish();
                    clock.advance(500);
                    // Without this, styles that come after sonar in the list would be pictured
                    // with reduced motion.
                    defaults.set(QStringLiteral("reduceMotion"), false);
                }
            }
        }
    }
    // The chosen style outlives the screens, so it is put back along with look and direction for
    // whatever test runs next.
    RadarStyle::setChosen(RadarStyle::Kind::sonar);
    VK::apply(VK::Look::system);
    qApp->setLayoutDirection(Qt::LeftToRight);
}

// A folder already tidy and one the program may not read yet, on their rows
// and tiles; light and dark, English and Arabic.
TEST_F(HomeTest, AlreadyTidyAndNotAllowedYetScreenshots)
{
    returningPersonWithLetters();
    const QString locked = folder(QStringLiteral("Downloads"));
    // Removing the chosen folder is how the test gets the "Not allowed yet" state: the scan finds
    // nothing to read at a path that is still listed.
    ASSERT_TRUE(QDir(locked).removeRecursively());
    for (const bool arabic : {false, true}) {
        LanguageScope language(arabic);
        qApp->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        for (const VK::Look look : {VK::Look::light, VK::Look::dark}) {
            VK::apply(look);
            HomeScreen home(pool, journal);
            hookCards(home);
            VKWindow::style(&home);
            home.resize(1280, 774);
            home.show();
            // Pace is 0 here, since the settled result is wanted and not a moment in flight; one
            // advance of 1000 follows the survey.
            home.pace = 0;
            home.scanFolders();
            ASSERT_TRUE(surveyed(home, MainFolder::chosen()));
            clock.advance(1000);
            waitUntil([] { return false; }, 20);
            // The expected words go through the same language switch as the tile, so one line
            // checks both languages.
            EXPECT_EQ(home.radar()->blip(locked)->countText(), L::t(QStringLiteral("Not allowed yet"), QStringLiteral("غير مسموح بعد")));
            save(home, QStringLiteral("tidy-and-not-allowed"), look, arabic);
        }
    }
    VK::apply(VK::Look::system);
    qApp->setLayoutDirection(Qt::LeftToRight);
}

// The storage card once the person's other computers are known, with its
// window hooks in place; light and dark, English and Arabic.
TEST_F(HomeTest, StorageCardNamesOtherComputersScreenshots)
{
    returningPersonWithLetters();
    // One other computer is named; three are counted.
    const std::pair<QStringList, const char*> others[] = {
        {{QStringLiteral("Studio")}, ""}, {{QStringLiteral("Studio"), QStringLiteral("Air"), QStringLiteral("Mini")}, "three-"}};
    // The second member of each pair goes into the file name, which keeps the two cases apart:
    // home-storage-card-light-en.png for one computer and home-storage-card-three-light-en.png for
    // three. No scan is run, as the card's text needs only the hook.
    for (const auto& [names, kind] : others) {
        for (const bool arabic : {false, true}) {
            LanguageScope language(arabic);
            qApp->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
            for (const VK::Look look : {VK::Look::light, VK::Look::dark}) {
                VK::apply(look);
                HomeScreen home(pool, journal);
                hookCards(home, names);
                VKWindow::style(&home);
                home.resize(1280, 774);
                home.show();
                waitUntil([] { return false; }, 20);
                // The path is built here because these pictures go to the "sync" folder, while
                // save writes to "home".
                const QString path = QStringLiteral("%1/home-storage-card-%2%3-%4.png")
                                         .arg(screenshotFolder(QStringLiteral("sync")), QString::fromLatin1(kind),
                                             look == VK::Look::dark ? "dark" : "light", arabic ? "ar" : "en");
                EXPECT_TRUE(home.grab().save(path)) << path.toStdString();
            }
        }
    }
    VK::apply(VK::Look::system);
    qApp->setLayoutDirection(Qt::LeftToRight);
}
