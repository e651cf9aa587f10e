/*
 * Checks which folders the home screen offers and which of them are ticked. MainFolder builds the
 * lists from the standard places, synced cloud folders, linked accounts and folders the user
 * added, while FolderLibrary changes the stored choices and announces them through EventHub. Both
 * work on settings that the fixture swaps in for each test. Cloud folders are real directories in
 * the test home and linked accounts are saved in a shared store, so the tests that make them also
 * clear them away.
 */
#include "cloud/RemoteAccounts.h"
#include "core/Defaults.h"
#include "core/EventHub.h"
#include "planning/HomeFolders.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture object for each test, so every test begins with its own Defaults
// and no stored choices.
class HomeFoldersTest : public ::testing::Test {
protected:
    void SetUp() override { Defaults::replaceStandard(&defaults); }
    // The shared pointer aims at a member of this object, so it has to be reset before the object
    // is destroyed.
    void TearDown() override { Defaults::replaceStandard(nullptr); }
    static QString place(QStandardPaths::StandardLocation location) { return QStandardPaths::standardLocations(location).first(); }
    static QStringList names(const std::vector<MainFolder>& folders)
    {
        QStringList out;
        for (const auto& folder : folders)
            out << folder.name;
        return out;
    }
    Defaults defaults;
};

} // namespace

TEST_F(HomeFoldersTest, FreshDefaults)
{
    EXPECT_EQ(names(MainFolder::chosen()), (QStringList {"Desktop", "Downloads"}));
    // Asking for the choice must not store it: the key stays absent while the defaults are in use.
    EXPECT_FALSE(defaults.contains("chosenFolders"));
    EXPECT_FALSE(FolderLibrary::setupDone());
    EXPECT_TRUE(FolderLibrary::isChosen(place(QStandardPaths::DownloadLocation)));

    const auto standard = MainFolder::standard();
    ASSERT_EQ(standard.size(), 4u); // no synced cloud folder in the test home
    EXPECT_EQ(standard[0].url, place(QStandardPaths::DesktopLocation));
    EXPECT_EQ(standard[3].symbol, "photo.on.rectangle.angled");
    std::vector<double> fixed, spread;
    for (const auto& folder : standard)
        fixed.push_back(folder.bearing);
    for (const auto& folder : MainFolder::all())
        spread.push_back(folder.bearing);
    // standard() gives each place its own fixed bearing, but all() spreads its folders evenly:
    // four folders are 360 / 4 = 90 degrees apart, starting at 40.
    EXPECT_EQ(fixed, (std::vector<double> {300, 45, 130, 215}));
    EXPECT_EQ(spread, (std::vector<double> {40, 130, 220, 310}));
    EXPECT_EQ(names(MainFolder::all()), (QStringList {"Desktop", "Downloads", "Documents", "Pictures"}));
}

TEST_F(HomeFoldersTest, AddRemoveAndChoose)
{
    int changes = 0;
    QStringList lastPosted;
    // The lambda holds references to local variables and has no context object to end the
    // connection, so it must be disconnected before the test returns.
    const auto connection = QObject::connect(&EventHub::shared(), &EventHub::foldersChanged, [&](const QStringList& folders) {
        ++changes;
        lastPosted = folders;
    });
    FolderLibrary::add(place(QStandardPaths::DocumentsLocation));
    EXPECT_TRUE(FolderLibrary::added().isEmpty()); // a standard folder is only ticked
    EXPECT_TRUE(FolderLibrary::isChosen(place(QStandardPaths::DocumentsLocation)));
    EXPECT_EQ(changes, 1);

    FolderLibrary::add("/srv/shared/Inbox");
    // With a trailing slash it is still the same folder, so it is not added twice.
    FolderLibrary::add("/srv/shared/Inbox/");
    EXPECT_EQ(FolderLibrary::added(), QStringList {"/srv/shared/Inbox"});
    const auto all = MainFolder::all();
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[4].name, "Inbox");
    EXPECT_EQ(all[4].symbol, "folder.fill");
    // The fifth of five folders: 4 * 72 + 40 = 328 degrees.
    EXPECT_EQ(all[4].bearing, 4 * 360.0 / 5 + 40);
    EXPECT_EQ(names(MainFolder::chosen()), (QStringList {"Desktop", "Downloads", "Documents", "Inbox"}));

    // Removing an added folder takes it off both lists, whereas a standard folder, as with Desktop
    // below, only loses its tick.
    FolderLibrary::remove("/srv/shared/Inbox");
    EXPECT_FALSE(FolderLibrary::isAdded("/srv/shared/Inbox"));
    EXPECT_FALSE(FolderLibrary::isChosen("/srv/shared/Inbox"));
    EXPECT_EQ(MainFolder::all().size(), 4u);

    FolderLibrary::remove(place(QStandardPaths::DesktopLocation)); // unticked, still listed
    EXPECT_EQ(names(MainFolder::chosen()), (QStringList {"Downloads", "Documents"}));
    EXPECT_EQ(MainFolder::all().size(), 4u);

    // Two calls follow but only one signal is expected, the one from choose().
    const int before = changes;
    FolderLibrary::choose(place(QStandardPaths::PicturesLocation), true);
    FolderLibrary::setAdded({"/x"});
    EXPECT_EQ(changes, before + 1); // writing the added list alone posts nothing
    EXPECT_TRUE(lastPosted.contains(place(QStandardPaths::PicturesLocation)));
    QObject::disconnect(connection);

    FolderLibrary::setSetupDone(true);
    EXPECT_TRUE(FolderLibrary::setupDone());
}

TEST_F(HomeFoldersTest, NothingTickedAndDamagedChoices)
{
    // A stored empty list means the user unticked everything, which is different from no stored
    // list, where Desktop and Downloads are ticked.
    defaults.setStringList("chosenFolders", {});
    EXPECT_TRUE(MainFolder::chosen().empty());

    // Anything but a list of texts reads as the defaults.
    defaults.set("chosenFolders", nlohmann::json::array({"/a", 3}));
    // The valid "/a" is not rescued from the damaged list, which would give a size of 1; the two
    // are the default folders.
    EXPECT_EQ(FolderLibrary::chosen().size(), 2);
}

TEST_F(HomeFoldersTest, SyncedCloudFoldersInTheHomeFolder)
{
    const QString dropbox = QDir::homePath() + "/Dropbox";
    ASSERT_TRUE(QDir().mkpath(dropbox));
    const auto standard = MainFolder::standard();
    // Removed before the assertions, because a failing ASSERT leaves the test at once and the
    // folder would then be counted by other tests that use this home.
    QDir(dropbox).removeRecursively();
    ASSERT_EQ(standard.size(), 5u);
    EXPECT_EQ(standard[4].name, "Dropbox");
    EXPECT_EQ(standard[4].logo, ProviderLogo::dropbox);
    EXPECT_EQ(standard[4].bearing, 0.0);
}

// Every linked account is a home folder at its mirror root with its
// provider's symbol and logo; a second account of one provider, or one whose
// name a synced folder already has, is told apart by its label.
TEST_F(HomeFoldersTest, LinkedAccountsAreHomeFolders)
{
    QTemporaryDir support;
    RemoteAccounts::useSupportFolder(support.path());
    const RemoteAccount first {QStringLiteral("google-aaaaaaaaaaaa"), CloudProvider::google, QStringLiteral("ann@example.com")};
    const RemoteAccount second {QStringLiteral("google-bbbbbbbbbbbb"), CloudProvider::google, QStringLiteral("bo@example.com")};
    const RemoteAccount box {QStringLiteral("dropbox-cccccccccccc"), CloudProvider::dropbox, QStringLiteral("cy@example.com")};
    // The order matters: the first Google account gets the plain name and the second has to carry
    // its label.
    RemoteAccounts::save({first, second, box});

    const QString synced = QDir::homePath() + "/Dropbox";
    ASSERT_TRUE(QDir().mkpath(synced));
    const auto standard = MainFolder::standard();
    QDir(synced).removeRecursively();

    // Four standard places, then the synced Dropbox folder at index 4, then the three accounts in
    // saved order from index 5. The Dropbox account is labelled even though it is the only one of
    // its provider, since the synced folder already has the name.
    ASSERT_EQ(standard.size(), 8u);
    EXPECT_EQ(names({standard.begin() + 4, standard.end()}),
              (QStringList {"Dropbox", "Google Drive", "Google Drive (bo@example.com)", "Dropbox (cy@example.com)"}));
    const std::tuple<size_t, RemoteAccount, const char*, ProviderLogo> rows[] = {
        {5, first, "cloud.fill", ProviderLogo::googleDrive},
        {6, second, "cloud.fill", ProviderLogo::googleDrive},
        {7, box, "shippingbox.fill", ProviderLogo::dropbox},
    };
    for (const auto& [index, account, symbol, logo] : rows) {
        EXPECT_EQ(standard[index].url, account.root());
        EXPECT_EQ(standard[index].symbol, QLatin1String(symbol));
        EXPECT_EQ(standard[index].logo, logo);
        EXPECT_EQ(standard[index].bearing, 0.0);
    }
    // A linked drive is ticked like any folder, and listed once in all().
    FolderLibrary::choose(second.root(), true);
    EXPECT_EQ(names(MainFolder::chosen()), (QStringList {"Desktop", "Downloads", "Google Drive (bo@example.com)"}));
    // The synced folder is gone from disk by now, so this is four standard places plus three
    // accounts.
    EXPECT_EQ(MainFolder::all().size(), 7u);

    // Leaves no linked accounts behind, as the other tests count on a list without them.
    RemoteAccounts::save({});
}
