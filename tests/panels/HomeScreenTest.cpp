#include "HomeFixture.h"

#include "cloud/RemoteAccounts.h"
#include "core/EventHub.h"
#include "design/Glass.h"
#include "design/VKType.h"
#include "moves/Mover.h"
#include "moves/Savings.h"
#include "panels/AddFolderCard.h"
#include "panels/FolderRow.h"
#include "panels/RadarBlip.h"
#include "panels/RadarView.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

namespace {

std::vector<MainFolder> chosenFolders() { return MainFolder::chosen(); }

} // namespace

// The first run asks for folders and surveys nothing until the button; the
// button ends the choice, rebuilds the screen and surveys the ticked folders.
TEST_F(HomeTest, FirstRunChoosesFoldersThenSurveysTheTickedOnes)
{
    fill(QStringLiteral("Desktop"), 3);
    fill(QStringLiteral("Downloads"), 80, QStringLiteral("dmg"), QStringLiteral("setup"));
    HomeScreen home(pool, journal);
    home.resize(1200, 800);
    home.show();

    EXPECT_TRUE(home.isChoosingFolders());
    EXPECT_EQ(home.title(), QStringLiteral("Choose your folders"));
    ASSERT_NE(home.scanButton(), nullptr);
    EXPECT_EQ(home.scanButton()->label(), QStringLiteral("Start with these folders"));
    EXPECT_TRUE(home.scanButton()->isVisible());
    EXPECT_EQ(home.tourSavings(), nullptr);

    // Ticking Documents in the first run stores the choice and surveys nothing.
    FolderRow* documents = home.row(folder(QStringLiteral("Documents")));
    ASSERT_NE(documents, nullptr);
    EXPECT_FALSE(documents->isChosen());
    click(documents->tickButton());
    EXPECT_TRUE(FolderLibrary::isChosen(folder(QStringLiteral("Documents"))));
    clock.advance(3000);
    QCoreApplication::processEvents();
    EXPECT_EQ(home.surveysRunning(), 0);
    EXPECT_TRUE(home.surveys().isEmpty());

    click(home.scanButton());
    EXPECT_TRUE(FolderLibrary::setupDone());
    EXPECT_FALSE(home.isChoosingFolders());
    EXPECT_EQ(home.title(), QStringLiteral("Your files, kept tidy"));
    EXPECT_FALSE(home.scanButton()->isVisible());
    ASSERT_TRUE(surveyed(home, chosenFolders()));
    EXPECT_EQ(home.surveys().size(), 3); // Desktop, Downloads, Documents
    EXPECT_EQ(home.row(folder(QStringLiteral("Downloads")))->countText(), QStringLiteral("80"));
    EXPECT_EQ(home.row(folder(QStringLiteral("Downloads")))->detailText(), QStringLiteral("80 installers"));
    EXPECT_EQ(home.row(folder(QStringLiteral("Pictures")))->detailText(), QStringLiteral("Not looked after. Tick to include it."));
    EXPECT_FALSE(home.surveys().contains(folder(QStringLiteral("Pictures"))));

    // The rebuilt screen's own delayed survey finds one already started.
    const int before = home.surveys().size();
    clock.advance(1000);
    QCoreApplication::processEvents();
    EXPECT_EQ(home.surveysRunning(), 0);
    EXPECT_EQ(home.surveys().size(), before);
}

// Two added folders with the same name keep their own results on their own
// rows and tiles.
TEST_F(HomeTest, FoldersOfTheSameNameKeepTheirOwnSurveys)
{
    FolderLibrary::setSetupDone(true);
    FolderLibrary::setChosen({});
    const QString one = folder(QStringLiteral("work/Photos"));
    const QString two = folder(QStringLiteral("home/Photos"));
    QDir().mkpath(one);
    QDir().mkpath(two);
    fill(QStringLiteral("work/Photos"), 2);
    fill(QStringLiteral("home/Photos"), 90, QStringLiteral("png"), QStringLiteral("Screenshot"));
    FolderLibrary::add(one);
    FolderLibrary::add(two);

    HomeScreen home(pool, journal);
    home.resize(1200, 800);
    home.show();
    home.pace = 0;
    home.scanFolders();
    ASSERT_TRUE(surveyed(home, chosenFolders()));

    EXPECT_EQ(home.row(one)->countText(), QStringLiteral("2"));
    EXPECT_EQ(home.row(two)->countText(), QStringLiteral("90"));
    EXPECT_EQ(home.surveys().value(one).files, 2);
    EXPECT_EQ(home.surveys().value(two).screenshots, 90);
    ASSERT_NE(home.radar()->blip(one), nullptr);
    ASSERT_NE(home.radar()->blip(two), nullptr);
    EXPECT_EQ(home.radar()->blip(one)->mess(), 2 / 120.0);
    EXPECT_EQ(home.radar()->blip(two)->mess(), 0.75);
    // Both are removable; neither standard folder is.
    EXPECT_NE(home.row(one)->removeButton(), nullptr);
    EXPECT_EQ(home.row(folder(QStringLiteral("Desktop")))->removeButton(), nullptr);
}

// A folder that cannot be listed says so on its row and its tile.
TEST_F(HomeTest, UnreadableFolderAsksToBeAllowed)
{
    FolderLibrary::setSetupDone(true);
    // Gone since the desktop named it: it cannot be listed (a folder without
    // read access is the same to the survey, but root reads every folder).
    const QString locked = folder(QStringLiteral("Downloads"));
    ASSERT_TRUE(QDir(locked).removeRecursively());
    HomeScreen home(pool, journal);
    home.show();
    home.pace = 0;
    home.scanFolders();
    ASSERT_TRUE(surveyed(home, chosenFolders()));
    EXPECT_EQ(home.row(locked)->detailText(), QStringLiteral("Click to allow and tidy"));
    EXPECT_FALSE(home.row(locked)->isWorking());
    EXPECT_EQ(home.radar()->blip(locked)->countText(), QStringLiteral("Not allowed yet"));
    EXPECT_FALSE(home.surveys().contains(locked));
}

// Rows and tiles show the survey: counts, the detail line, the mess bar and ring.
TEST_F(HomeTest, RowsAndTilesShowCountsAndMess)
{
    FolderLibrary::setSetupDone(true);
    fill(QStringLiteral("Desktop"), 73, QStringLiteral("txt"), QStringLiteral("note"));
    fill(QStringLiteral("Desktop"), 3, QStringLiteral("txt"), QStringLiteral("IMG_00"));
    HomeScreen home(pool, journal);
    home.show();
    home.pace = 0;
    home.scanFolders();
    ASSERT_TRUE(surveyed(home, chosenFolders()));
    clock.advance(800); // the bar grows and the count rolls for under 0.8 s

    const QString desktop = folder(QStringLiteral("Desktop"));
    FolderRow* row = home.row(desktop);
    EXPECT_EQ(row->countText(), QStringLiteral("76"));
    EXPECT_TRUE(row->detailText().startsWith(QStringLiteral("76 documents")));
    EXPECT_NEAR(row->barValue(), 76 / 120.0, 1e-9); // the bar has grown after 0.6 s
    EXPECT_TRUE(row->barShown());
    RadarBlip* tile = home.radar()->blip(desktop);
    EXPECT_EQ(tile->color().light, VK::warn().light);
    EXPECT_EQ(tile->countText(), QStringLiteral("76 loose files"));

    // An empty folder is already tidy: ok colour, a short stub of ring and bar.
    const QString downloads = folder(QStringLiteral("Downloads"));
    EXPECT_EQ(home.row(downloads)->detailText(), QStringLiteral("Already tidy"));
    EXPECT_TRUE(home.row(downloads)->barShown());
    EXPECT_NEAR(home.row(downloads)->barValue(), 0.04, 1e-9);
    EXPECT_EQ(home.radar()->blip(downloads)->color().light, VK::ok().light);
    EXPECT_EQ(home.radar()->blip(downloads)->countText(), QStringLiteral("Already tidy"));
    EXPECT_NEAR(home.radar()->blip(downloads)->ringEnd(), 0.06, 1e-9);
}

// The savings strip: none without savings, "Nothing yet" for space when only
// files were sorted.
TEST_F(HomeTest, SavingsStripStates)
{
    FolderLibrary::setSetupDone(true);
    {
        HomeScreen home(pool, journal);
        EXPECT_EQ(home.tourSavings(), nullptr);
        EXPECT_EQ(home.findChild<QWidget*>(QStringLiteral("savingsStrip")), nullptr);
    }
    std::vector<Mover::Pair> pairs;
    for (int i = 0; i < 12; ++i) {
        const QString path = folder(QStringLiteral("Desktop/scan %1.pdf").arg(i));
        ASSERT_TRUE(TestSupport::writeFile(path, "x"));
        pairs.push_back({path, folder(QStringLiteral("Desktop/Scans"))});
    }
    Mover::perform(journal, pairs, QStringLiteral("Tidied Desktop"), folder(QStringLiteral("Desktop")));
    {
        HomeScreen home(pool, journal);
        ASSERT_NE(home.tourSavings(), nullptr);
        QStringList values;
        for (const QLabel* value : home.tourSavings()->findChildren<QLabel*>(QStringLiteral("savingsValue")))
            values << value->text();
        EXPECT_EQ(values, (QStringList {QStringLiteral("12"), QStringLiteral("2 min"), QStringLiteral("Nothing yet")}));
        EXPECT_TRUE(home.tourSavings()->toolTip().startsWith(QStringLiteral("Time saved counts about 8 seconds a file and 12 more")));
    }
    Savings::setBytesFreed(1'200'000);
    HomeScreen home(pool, journal);
    EXPECT_EQ(home.tourSavings()->findChildren<QLabel*>(QStringLiteral("savingsValue")).last()->text(), QStringLiteral("1.2 MB"));
}

// A row that starts unticked is drawn dimmed, not only marked so: its fade
// is in place once the row sits in the list.
TEST_F(HomeTest, AnUntickedRowIsDrawnDimmed)
{
    FolderLibrary::setSetupDone(true);
    HomeScreen home(pool, journal);
    home.show();
    FolderRow* pictures = home.row(folder(QStringLiteral("Pictures")));
    FolderRow* desktop = home.row(folder(QStringLiteral("Desktop")));
    ASSERT_NE(pictures, nullptr);
    ASSERT_NE(desktop, nullptr);
    ASSERT_EQ(pictures->rowAlpha(), 0.55);
    EXPECT_NE(pictures->graphicsEffect(), nullptr);
    EXPECT_FALSE(pictures->barShown()) << "no survey, so no start of a bar";
    EXPECT_EQ(desktop->graphicsEffect(), nullptr);
}

// In the window's default size (the home area is 1280 x 774) the whole folder
// list of a scanned home, every card included, shows without scrolling, in
// either language.
TEST_F(HomeTest, TheListFitsTheDefaultWindow)
{
    FolderLibrary::setSetupDone(true);
    Savings::setBytesFreed(3'450'000'000);
    for (const bool arabic : {false, true}) {
        LanguageScope language(arabic);
        qApp->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        HomeScreen home(pool, journal);
        home.resize(1280, 774);
        home.show();
        home.pace = 0;
        home.scanFolders();
        ASSERT_TRUE(surveyed(home, chosenFolders()));
        QApplication::processEvents();
        auto* list = home.findChild<QScrollArea*>(QStringLiteral("folderList"));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->verticalScrollBar()->maximum(), 0) << "arabic " << arabic << ": "
            << list->widget()->height() - list->viewport()->height() << " points hidden";
        // The room is not bought with the page's headline: it keeps the hero size.
        auto* title = home.findChild<QLabel*>(QStringLiteral("homeTitle"));
        ASSERT_NE(title, nullptr);
        EXPECT_NEAR(VKType::sizeOf(title->font()), 28, 0.01);
    }
    qApp->setLayoutDirection(Qt::LeftToRight);
}

// Unticking takes the tile off the radar at once; ticking again surveys that folder alone.
TEST_F(HomeTest, TickingAddsAndRemovesTiles)
{
    FolderLibrary::setSetupDone(true);
    fill(QStringLiteral("Pictures"), 5, QStringLiteral("jpg"), QStringLiteral("IMG"));
    HomeScreen home(pool, journal);
    home.show();
    home.pace = 0;
    home.scanFolders();
    ASSERT_TRUE(surveyed(home, chosenFolders()));
    const QString desktop = folder(QStringLiteral("Desktop"));
    const QString pictures = folder(QStringLiteral("Pictures"));
    click(home.row(desktop)->tickButton());
    EXPECT_EQ(home.radar()->blip(desktop), nullptr);
    EXPECT_NE(home.radar()->blip(folder(QStringLiteral("Downloads"))), nullptr);
    EXPECT_EQ(home.row(desktop)->rowAlpha(), 0.55);

    click(home.row(pictures)->tickButton());
    ASSERT_NE(home.radar()->blip(pictures), nullptr);
    ASSERT_TRUE(settle([&] { return home.surveys().contains(pictures); }));
    EXPECT_EQ(home.surveys().value(pictures).pictures, 5);
    EXPECT_EQ(home.row(pictures)->countText(), QStringLiteral("5"));
}

// Added folders: protected ones are refused with a warning, the others listed and ticked.
TEST_F(HomeTest, AddingRefusesProtectedFolders)
{
    FolderLibrary::setSetupDone(true);
    const QString code = folder(QStringLiteral("project"));
    ASSERT_TRUE(TestSupport::writeFile(code + QStringLiteral("/.git/HEAD"), "ref: refs/heads/main\n"));
    ASSERT_TRUE(TestSupport::writeFile(code + QStringLiteral("/main.c"), "int main(){}"));
    const QString plain = folder(QStringLiteral("Receipts"));
    fill(QStringLiteral("Receipts"), 2);
    HomeScreen home(pool, journal);
    home.addFolders({code, plain, QStringLiteral("/proc")});
    EXPECT_EQ(FolderLibrary::added(), QStringList {plain});
    EXPECT_TRUE(FolderLibrary::isChosen(plain));
    EXPECT_NE(home.row(plain), nullptr);
    EXPECT_EQ(home.row(code), nullptr);

    // Removing it takes the row away after the click is done.
    click(home.row(plain)->removeButton());
    clock.advance(10);
    EXPECT_EQ(home.row(plain), nullptr);
    EXPECT_TRUE(FolderLibrary::added().isEmpty());
}

// The drive menu lists the three providers, each waiting for its sign-in.
TEST_F(HomeTest, DriveMenuListsProvidersDisabled)
{
    HomeScreen home(pool, journal);
    QMenu* menu = home.driveMenu();
    QStringList titles;
    for (QAction* item : menu->actions()) {
        titles << item->text();
        EXPECT_FALSE(item->isEnabled());
    }
    EXPECT_EQ(titles, (QStringList {QStringLiteral("Google Drive (coming soon)"), QStringLiteral("OneDrive (coming soon)"),
                          QStringLiteral("Dropbox (coming soon)")}));
    // Cards without a window behind them are shown but cannot be pressed.
    for (AddFolderCard* card : home.cards())
        EXPECT_EQ(card->isEnabled(), card->objectName() == QStringLiteral("addCard") || card->objectName() == QStringLiteral("driveCard"))
            << card->objectName().toStdString();
}

// A provider with a client id is offered with its logo and signs in through
// the window's hook; one without is marked coming soon; a choice that names
// no provider does nothing.
TEST_F(HomeTest, DriveMenuOffersConfiguredProviders)
{
    defaults.setString(QStringLiteral("config.microsoftClientID"), QStringLiteral("microsoft-client"));
    HomeScreen home(pool, journal);
    QStringList asked;
    HomeScreen::Hooks hooks;
    hooks.signIn = [&](const CloudProvider& provider) { asked << provider.rawValue(); };
    home.setHooks(hooks);
    QMenu* menu = home.driveMenu();
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 3);
    const std::tuple<const char*, const char*, bool> expected[] = {
        {"Google Drive (coming soon)", "google", false}, {"OneDrive", "microsoft", true}, {"Dropbox (coming soon)", "dropbox", false}};
    for (int i = 0; i < 3; ++i) {
        const auto& [title, raw, enabled] = expected[i];
        EXPECT_EQ(items[i]->text(), QLatin1String(title));
        EXPECT_EQ(items[i]->data().toString(), QLatin1String(raw));
        EXPECT_EQ(items[i]->isEnabled(), enabled);
        EXPECT_FALSE(items[i]->icon().pixmap(18, 18).isNull()) << title;
    }
    EXPECT_EQ(menu->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, menu), 18);
    items[1]->trigger();
    home.signIn(QStringLiteral("icloud"));
    home.signIn(QStringLiteral("Google"));
    EXPECT_EQ(asked, QStringList {QStringLiteral("microsoft")});
}

// A linked drive's row can be removed, and removing it signs the account out.
TEST_F(HomeTest, RemovingALinkedDriveSignsItOut)
{
    RemoteAccounts::useSupportFolder(temp.path());
    const RemoteAccount account {QStringLiteral("dropbox-0123456789ab"), CloudProvider::dropbox, QStringLiteral("d@example.com")};
    RemoteAccounts::add(account, Tokens {QStringLiteral("access"), QStringLiteral("refresh"), QDateTime::currentDateTimeUtc().addSecs(3600)});
    FolderLibrary::choose(account.root(), true);
    int drivesChanged = 0;
    const auto connection = QObject::connect(&EventHub::shared(), &EventHub::drivesChanged, [&] { ++drivesChanged; });

    HomeScreen home(pool, journal);
    FolderRow* row = home.row(account.root());
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->removeButton(), nullptr);
    EXPECT_EQ(row->folder().name, QStringLiteral("Dropbox"));
    EXPECT_EQ(row->folder().logo, ProviderLogo::dropbox);
    click(row->removeButton());
    clock.advance(10);
    QObject::disconnect(connection);

    EXPECT_TRUE(RemoteAccounts::all().empty());
    EXPECT_FALSE(Keychain::load(account.id));
    EXPECT_FALSE(FolderLibrary::isChosen(account.root()));
    EXPECT_EQ(home.row(account.root()), nullptr);
    EXPECT_EQ(drivesChanged, 1);
}

// Coming home later surveys by itself and offers the tour once; a scripted run
// starts neither, and neither does a run that has seen the tour.
TEST_F(HomeTest, SurveysAndTourStartByThemselvesOnlyWhenAllowed)
{
    FolderLibrary::setSetupDone(true);
    for (const bool scripted : {false, true}) {
        HomeScreen::scriptedRun = [scripted] { return scripted; };
        HomeScreen home(pool, journal);
        int tours = 0;
        HomeScreen::Hooks hooks;
        hooks.startTour = [&] { ++tours; };
        home.setHooks(hooks);
        home.show();
        clock.advance(700);
        EXPECT_EQ(home.hasScanned(), !scripted);
        clock.advance(2000);
        EXPECT_EQ(tours, scripted ? 0 : 1);
    }
    HomeScreen::scriptedRun = [] { return false; };
    defaults.set(QStringLiteral("tourSeen"), true);
    HomeScreen home(pool, journal);
    int tours = 0;
    HomeScreen::Hooks hooks;
    hooks.startTour = [&] { ++tours; };
    home.setHooks(hooks);
    clock.advance(3000);
    EXPECT_EQ(tours, 0);
}

// The folders are counted side by side but shown one after another, a short
// pause apart, in the order of the list.
TEST_F(HomeTest, SurveysAreShownInTurn)
{
    FolderLibrary::setSetupDone(true);
    FolderLibrary::setChosen({folder(QStringLiteral("Desktop")), folder(QStringLiteral("Downloads")), folder(QStringLiteral("Documents"))});
    HomeScreen home(pool, journal);
    QStringList shown;
    QObject::connect(&home, &HomeScreen::surveyShown, [&](const QString& f) { shown << QFileInfo(f).fileName(); });
    home.scanFolders();
    ASSERT_TRUE(waitUntil([&] { return shown.size() == 1 && pool.activeThreadCount() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(home.row(folder(QStringLiteral("Downloads")))->detailText(), QStringLiteral("Scanning…"));
    clock.advance(340);
    EXPECT_EQ(shown.size(), 1);
    clock.advance(20);
    EXPECT_EQ(shown.size(), 2);
    clock.advance(350);
    EXPECT_EQ(shown, (QStringList {QStringLiteral("Desktop"), QStringLiteral("Downloads"), QStringLiteral("Documents")}));
    EXPECT_EQ(home.surveysRunning(), 0);
}

// A scripted radar run shows its own folders, all ticked, surveys them, and
// stores nothing about the person's choice of folders.
TEST_F(HomeTest, MadeUpFoldersReplaceTheUsersAndLeaveTheChoiceAlone)
{
    fill(QStringLiteral("Clients"), 4);
    const std::vector<MainFolder> madeUp {{QStringLiteral("Clients"), folder(QStringLiteral("Clients")), QStringLiteral("folder.fill"), 12, {}}};
    HomeScreen home(pool, journal);
    home.showMadeUpFolders(madeUp);
    home.resize(1200, 800);
    home.show();

    EXPECT_FALSE(home.isChoosingFolders());
    EXPECT_EQ(home.rows().size(), 1);
    ASSERT_NE(home.row(madeUp[0].url), nullptr);
    EXPECT_TRUE(home.row(madeUp[0].url)->isChosen());
    EXPECT_EQ(home.row(folder(QStringLiteral("Desktop"))), nullptr);

    home.scanFolders();
    ASSERT_TRUE(surveyed(home, madeUp));
    EXPECT_EQ(home.row(madeUp[0].url)->countText(), QStringLiteral("4"));
    EXPECT_FALSE(FolderLibrary::setupDone());
    EXPECT_FALSE(defaults.contains(QStringLiteral("chosenFolders")));
}
