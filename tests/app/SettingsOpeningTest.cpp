// The settings window as the app opens it: from the menu, its shortcut and
// the main window's gear pill, always the one window.
#include "app/AppSettings.h"
#include "core/Defaults.h"
#include "mainwindow/MainMenu.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/StatusItem.h"
#include "planning/FolderWatcher.h"
#include "planning/Remembered.h"
#include "run/TidyRun.h"
#include "run/WorkPools.h"
#include "settings/SettingsWindowController.h"

#include "common/TestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(SettingsOpening, MenuShortcutAndPillOpenOneWindow)
{
    // Declared outside the inner block so that it outlives everything in there that may read
    // settings. The standard defaults are put back at the end, before this object goes out of
    // scope.
    Defaults defaults;
    Defaults::replaceStandard(&defaults);
    defaults.set(QStringLiteral("reduceMotion"), true);
    QTemporaryDir dir;
    const SupportFolder support {dir.path() + QStringLiteral("/support"), false};
    ASSERT_TRUE(support.make());
    {
        // The pools come first and are therefore destroyed last, after the run, watcher and
        // settings that were given them.
        WorkPools pools;
        Remembered remembered;
        TidyRun run(pools, remembered, support);
        MainWindow main(run);
        MainMenu::install(main);
        FolderWatcher watcher(pools.pool(WorkPools::Pool::moves), support);
        StatusItem status {Journal(support)};
        status.trayAvailable = [] { return false; };
        AppSettings settings({support, remembered.projects, pools, watcher, status, {}, false});
        auto* pill = main.findChild<QAbstractButton*>(QStringLiteral("settingsPill"));
        QAction* item = main.findChild<QAction*>(QStringLiteral("settings"));
        ASSERT_TRUE(pill && item);
        // Without a handler for opening settings, both ways in are disabled.
        EXPECT_FALSE(pill->isEnabled());
        EXPECT_FALSE(item->isEnabled());

        main.onOpenSettings = [&] { settings.open(); };
        // Assigning the function does not by itself notify the window; this call follows so that
        // the pill and the menu item take up the new state.
        main.hooksChanged();
        main.show();
        ASSERT_TRUE(pill->isEnabled() && item->isEnabled());

        pill->click();
        SettingsWindowController* window = settings.window();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Varnok Dossa Settings"));
        window->close();

        item->trigger();
        // The same pointer after closing shows that the window was kept and shown again, not
        // rebuilt.
        EXPECT_EQ(settings.window(), window);
        EXPECT_TRUE(window->isVisible());
        window->close();

        // Ctrl+, reaches the item from anywhere in the program.
        EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
        EXPECT_EQ(item->shortcutContext(), Qt::ApplicationShortcut);
        item->trigger();
        EXPECT_TRUE(window->isVisible());
        // Qt's list also holds hidden top-level widgets, so a second settings window would be
        // counted even if it were closed.
        int windows = 0;
        for (QWidget* top : QApplication::topLevelWidgets())
            windows += qobject_cast<SettingsWindowController*>(top) != nullptr;
        EXPECT_EQ(windows, 1);
        window->close();
        // Called while everything that was given the pools is still alive.
        pools.shutdown();
    }
    Defaults::replaceStandard(nullptr);
}
