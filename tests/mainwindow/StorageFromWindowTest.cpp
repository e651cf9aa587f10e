/*
 * Checks that the menu item, the pill and the home screen's card show one and the same
 * StorageWindow, and that tidying a drive from it brings the main window back with that drive
 * open. The fixture gives each test a fresh TidyRun and MainWindow over a temporary folder, while
 * the storage overview, its pools and its folder last for the whole process. The overview is put
 * into the window before a test opens storage. Drive listings are scripted and noted in a list
 * that the second test reads.
 */
#include "mainwindow/MainMenu.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/SideWindows.h"

#include "cloud/RemoteAccounts.h"
#include "common/TestSupport.h"
#include "core/Clock.h"
#include "core/Defaults.h"
#include "design/Pill.h"
#include "moves/Journal.h"
#include "panels/HomeScreen.h"
#include "panels/StorageWindow.h"
#include "planning/Remembered.h"
#include "reading/AnalysisCache.h"
#include "run/WorkPools.h"
#include "storage/StorageOverview.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The Storage window is one per process: so is the overview it shows.
StorageOverview& quietOverview(WorkPools& pools, const QString& folder)
{
    // Built on the first call only; later calls get the same object and their arguments go unused.
    // The pools and the folder must therefore outlive a single test, which is why the fixture
    // keeps them static.
    static StorageOverview* overview = [&] {
        MacStorageSources mac {QStringLiteral("/home/x"), {}, QStringLiteral("/"),
            [](const QString&) { return std::optional<VolumeInfo>(VolumeInfo {"/", "Disk", 1000, 400, true, false}); },
            [] { return QStringList(); }, [] { return true; },
            [](const QString&, const QSet<QString>&) { return std::optional<qint64>(10); }};
        return new StorageOverview(pools, StorageOverview::Sources {mac, folder + QStringLiteral("/storage.json"), [](const QString&) {},
                                              [] { return RemoteAccounts::all(); },
                                              [](const RemoteAccount& account) {
                                                  return StoragePlace {"drive:" + account.id, StoragePlace::Kind::drive, account.name(),
                                                      account.label, 100, 5, {}, std::nullopt, false};
                                              }},
            Clock::shared(), qApp);
    }();
    return *overview;
}

class StorageFromWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Defaults::replaceStandard(&defaults);
        defaults.set(QStringLiteral("reduceMotion"), true);
        HomeScreen::scriptedRun = [] { return false; };
        RemoteAccounts::useSupportFolder(dir.path());
        run = std::make_unique<TidyRun>(pools, remembered, SupportFolder {dir.path(), false});
        // Notes the account id and the folder, joined by a space, then answers with an empty
        // result, so opening a drive needs no network.
        run->listDrive = [this](const RemoteAccount& account, const QString& folder, QString&) {
            listed << account.id + QLatin1Char(' ') + folder;
            return std::optional<Scanner::Result>(Scanner::Result {});
        };
        window = std::make_unique<MainWindow>(*run);
        window->storage = &quietOverview(overviewPools, storageFolder.path());
        MainMenu::install(*window);
        window->show();
    }
    void TearDown() override
    {
        // The shared window outlives the test, so it is hidden for the next one. This comes first
        // because the overview is reached through the main window. The window was built over the
        // run, and the run over the pools, so each goes before what it depends on.
        StorageWindow::shared(*window->storage).hide();
        window.reset();
        run.reset();
        pools.shutdown();
        // The member is about to be destroyed and must not stay behind as the standard settings.
        Defaults::replaceStandard(nullptr);
        RemoteAccounts::useSupportFolder(QString());
    }

    QTemporaryDir dir;
    static inline QTemporaryDir storageFolder;
    static inline WorkPools overviewPools;
    Defaults defaults;
    Remembered remembered;
    WorkPools pools;
    std::unique_ptr<TidyRun> run;
    std::unique_ptr<MainWindow> window;
    QStringList listed;
};

} // namespace

TEST_F(StorageFromWindowTest, TheMenuThePillAndTheHomeCardOpenTheOneWindow)
{
    StorageWindow& storage = StorageWindow::shared(*window->storage);
    storage.hide();
    QAction* item = nullptr;
    for (QAction* action : window->findChildren<QAction*>())
        if (action->objectName() == QStringLiteral("showStorage"))
            item = action;
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    item->trigger();
    EXPECT_TRUE(storage.isVisible());

    storage.hide();
    auto* pill = window->findChild<QAbstractButton*>(QStringLiteral("storagePill"));
    ASSERT_TRUE(pill);
    EXPECT_TRUE(pill->isEnabled());
    pill->click();
    EXPECT_TRUE(storage.isVisible());

    storage.hide();
    ASSERT_TRUE(window->homeScreen()->hooks.showStorage) << "the home screen's storage card is wired";
    window->homeScreen()->hooks.showStorage();
    EXPECT_TRUE(storage.isVisible());
    // The visibility of one window would not reveal a second one opened beside it, so the
    // top-level windows are counted too.
    int windows = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<StorageWindow*>(top))
            ++windows;
    EXPECT_EQ(windows, 1);
}

TEST_F(StorageFromWindowTest, ADrivesTidyBringsTheMainWindowForwardWithTheDriveOpen)
{
    const RemoteAccount account {RemoteAccount::idFor(CloudProvider::google, QStringLiteral("u")), CloudProvider::google, QStringLiteral("me@x")};
    RemoteAccounts::save({account});
    window->onShowStorage();
    StorageWindow& storage = StorageWindow::shared(*window->storage);
    ASSERT_TRUE(storage.onTidy);
    // Hidden first, so that being visible afterwards proves the tidy brought it back.
    window->hide();
    storage.tidyPressed(account.id);
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(TestSupport::waitFor([&] { return !listed.isEmpty(); }));
    // Exactly one listing, of the drive's root: a second request would lengthen the list and fail
    // here.
    EXPECT_EQ(listed, QStringList {account.id + QLatin1Char(' ') + account.root()});
    ASSERT_TRUE(TestSupport::waitFor([&] { return run->folder() == account.root(); }));
}
