/*
 * Fills the window's menu bar and ties each item to an action. Items come from two helpers: item
 * makes one that runs a given function, and hooked makes one that calls a function member of the
 * window and is enabled only while that member is set. Hooked items check their member once when
 * made and again on each hooksUpdated signal, so whoever sets a hook must have the window send
 * that signal. The sign-out item follows the account's own notifier in the same way.
 */
#include "mainwindow/MainMenu.h"

#include "core/AppConfig.h"
#include "core/L.h"
#include "design/StockPalette.h"
#include "mainwindow/MainWindow.h"
#include "panels/VaultLock.h"
#include "suite/VarnokAccount.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

namespace {

// Makes one menu item. The name becomes the object name, by which the item can be found whatever
// the language of its title, and an empty key sequence gives an item without a shortcut. The
// returned action belongs to the menu, so callers may adjust it but must not delete it.
QAction* item(QMenu* menu, const QString& title, const QKeySequence& keys, const QString& name, std::function<void()> action)
{
    QAction* made = menu->addAction(title);
    made->setObjectName(name);
    made->setShortcut(keys);
    // The shortcuts work wherever the focus is inside the window, not only in the menu.
    made->setShortcutContext(Qt::ApplicationShortcut);
    // The menu is the connection's context, so the stored function goes with it and cannot run
    // after the menu is deleted.
    QObject::connect(made, &QAction::triggered, menu, [action = std::move(action)] { action(); });
    return made;
}

// Edit commands act on whatever has the keyboard focus, as the toolkit's own would.
void toFocus(const char* slot)
{
    // The slot is found by its name at run time. With no focused widget nothing happens, and a
    // widget without such a slot makes invokeMethod return false, so the command has no effect
    // there.
    if (QWidget* focus = QApplication::focusWidget())
        QMetaObject::invokeMethod(focus, slot);
}

// An item that reaches a hook of the window; enabled only while the hook is set.
QAction* hooked(QMenu* menu, const QString& title, const QKeySequence& keys, const QString& name, MainWindow& window,
    std::function<void()> MainWindow::*hook)
{
    // The item keeps a pointer to the member, not a copy of the function, so a hook replaced later
    // is the one that runs. It is tested again here because the enabled state is only as fresh as
    // the last hooksUpdated.
    QAction* made = item(menu, title, keys, name, [&window, hook] {
        if (window.*hook)
            (window.*hook)();
    });
    // Run once for the state at this moment and then on each signal. The action is the
    // connection's context, so following ends when the action is deleted.
    auto follow = [made, &window, hook] { made->setEnabled(bool(window.*hook)); };
    follow();
    QObject::connect(&window, &MainWindow::hooksUpdated, made, follow);
    return made;
}

} // namespace

namespace MainMenu {

void install(MainWindow& window)
{
    QMenuBar* bar = window.menuBar();
    bar->clear();
    // The desktop style draws the titles from the palette: the kit's, so they read in the dark look too.
    StockPalette::follow(bar);
    const QString app = AppConfig::appName();

    QMenu* appMenu = bar->addMenu(app);
    appMenu->setObjectName(QStringLiteral("appMenu"));
    // The name is captured by value, as the local string is gone by the time the item is clicked.
    item(appMenu, L::t(QStringLiteral("About ") + app, QStringLiteral("حول ") + app), {}, QStringLiteral("about"), [&window, app] {
        QMessageBox::about(&window, L::t(QStringLiteral("About ") + app, QStringLiteral("حول ") + app),
            app + QLatin1Char(' ') + QApplication::applicationVersion());
    });
    hooked(appMenu, L::t(QStringLiteral("Check for Updates…"), QStringLiteral("ابحث عن تحديثات…")), {}, QStringLiteral("checkForUpdates"),
        window, &MainWindow::onCheckForUpdates);
    appMenu->addSeparator();
    hooked(appMenu, L::t(QStringLiteral("Settings…"), QStringLiteral("الإعدادات…")), QKeySequence(Qt::CTRL | Qt::Key_Comma),
        QStringLiteral("settings"), window, &MainWindow::onOpenSettings);
    // Shown only while someone is signed in, wherever the sign-in came from.
    QAction* signOut = item(appMenu, L::t(QStringLiteral("Sign Out"), QStringLiteral("تسجيل الخروج")), {}, QStringLiteral("signOut"),
        [] { VarnokAccount::signOut(); });
    // Called once by hand because the notifier reports only changes; without that call the item
    // would be visible to someone who is not signed in.
    const auto followAccount = [signOut] { signOut->setVisible(VarnokAccount::isSignedIn()); };
    followAccount();
    QObject::connect(&VarnokAccount::notifier(), &VarnokAccount::Notifier::changed, signOut, followAccount);
    // No contact link is configured for this program, so the item has nothing to open.
    item(appMenu, L::t(QStringLiteral("Contact Us…"), QStringLiteral("تواصل معنا…")), {}, QStringLiteral("contact"), [] {})->setEnabled(false);
    appMenu->addSeparator();
    item(appMenu, L::t(QStringLiteral("Hide ") + app, QStringLiteral("أخفِ ") + app), QKeySequence(Qt::CTRL | Qt::Key_H),
        QStringLiteral("hide"), [&window] { window.showMinimized(); });
    item(appMenu, L::t(QStringLiteral("Quit ") + app, QStringLiteral("أنهِ ") + app), QKeySequence(Qt::CTRL | Qt::Key_Q),
        QStringLiteral("quit"), [] { QApplication::quit(); });

    QMenu* file = bar->addMenu(L::t(QStringLiteral("File"), QStringLiteral("ملف")));
    file->setObjectName(QStringLiteral("fileMenu"));
    // The window is brought up first, since the shortcut also works while another window of the
    // program is active and the main one may be minimised.
    item(file, L::t(QStringLiteral("Choose Folder…"), QStringLiteral("اختر مجلدًا…")), QKeySequence(Qt::CTRL | Qt::Key_O),
        QStringLiteral("chooseFolder"), [&window] { window.showWindow(); window.chooseFolder(); });
    item(file, L::t(QStringLiteral("Tidy Desktop"), QStringLiteral("رتّب سطح المكتب")), QKeySequence(Qt::CTRL | Qt::Key_D),
        QStringLiteral("openDesktop"), [&window] { window.showWindow(); window.openDesktop(); });
    item(file, L::t(QStringLiteral("Tidy Downloads"), QStringLiteral("رتّب التنزيلات")), QKeySequence(Qt::CTRL | Qt::Key_L),
        QStringLiteral("openDownloads"), [&window] { window.showWindow(); window.openDownloads(); });
    item(file, L::t(QStringLiteral("Open Demo Folder"), QStringLiteral("افتح المجلد التجريبي")), {}, QStringLiteral("openDemo"),
        [&window] { window.showWindow(); window.openDemo(); });
    file->addSeparator();
    item(file, L::t(QStringLiteral("Lock in Cofra…"), QStringLiteral("اقفل في Cofra…")),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L), QStringLiteral("lockInVault"), [&window] { VaultLock::choose(&window); });
    file->addSeparator();
    item(file, L::t(QStringLiteral("Close Window"), QStringLiteral("أغلق النافذة")), QKeySequence(Qt::CTRL | Qt::Key_W),
        QStringLiteral("closeWindow"), [] {
            // This closes whichever window of the program is active, which may be a dialog or a
            // side window and not the main one. With none active it does nothing.
            if (QWidget* active = QApplication::activeWindow())
                active->close();
        });

    QMenu* edit = bar->addMenu(L::t(QStringLiteral("Edit"), QStringLiteral("تحرير")));
    edit->setObjectName(QStringLiteral("editMenu"));
    hooked(edit, L::t(QStringLiteral("Undo Last Zuro"), QStringLiteral("تراجع عن آخر ترتيب")), QKeySequence(Qt::CTRL | Qt::Key_Z),
        QStringLiteral("undoLastSort"), window, &MainWindow::onUndo);
    edit->addSeparator();
    // Text fields handle these keys themselves; the items only make them visible.
    for (auto [en, ar, key, name, slot] : std::initializer_list<std::tuple<const char*, const char*, QKeySequence, const char*, const char*>> {
             {"Cut", "قص", QKeySequence(Qt::CTRL | Qt::Key_X), "cut", "cut"},
             {"Copy", "نسخ", QKeySequence(Qt::CTRL | Qt::Key_C), "copy", "copy"},
             {"Paste", "لصق", QKeySequence(Qt::CTRL | Qt::Key_V), "paste", "paste"},
             {"Select All", "تحديد الكل", QKeySequence(Qt::CTRL | Qt::Key_A), "selectAll", "selectAll"}}) {
        QAction* made = item(edit, L::t(QString::fromUtf8(en), QString::fromUtf8(ar)), key, QString::fromLatin1(name), [slot] { toFocus(slot); });
        // This replaces the application-wide context that item set. With that context the menu
        // would take Ctrl+C before the focused text field sees it; with this one the key goes to
        // the field, and the item works by click through toFocus.
        made->setShortcutContext(Qt::WidgetShortcut);
    }

    QMenu* view = bar->addMenu(L::t(QStringLiteral("View"), QStringLiteral("عرض")));
    view->setObjectName(QStringLiteral("viewMenu"));
    const std::initializer_list<std::tuple<QString, QString, Qt::Key, QString, ViewMode>> modes {
        {QStringLiteral("As Map"), QStringLiteral("كخريطة"), Qt::Key_1, QStringLiteral("showGraph"), ViewMode::graph},
        {QStringLiteral("As List"), QStringLiteral("كقائمة"), Qt::Key_2, QStringLiteral("showList"), ViewMode::list},
        {QStringLiteral("As Cloud"), QStringLiteral("كسحابة"), Qt::Key_3, QStringLiteral("showCloud"), ViewMode::cloud},
        {QStringLiteral("As Tiles"), QStringLiteral("كمربعات"), Qt::Key_4, QStringLiteral("showGrid"), ViewMode::grid}};
    // The mode is copied into each function by its own initialiser, so an item does not depend on
    // the loop's tuple, which is gone after install returns. The keys run from Ctrl+1 to Ctrl+4 in
    // the table's order.
    for (const auto& [en, ar, key, name, mode] : modes)
        item(view, L::t(en, ar), QKeySequence(Qt::CTRL | key), name, [&window, mode = mode] { window.setViewMode(mode); });
    view->addSeparator();
    hooked(view, QStringLiteral("Duplicates…"), QKeySequence(Qt::CTRL | Qt::Key_U), QStringLiteral("showDuplicates"), window,
        &MainWindow::onDuplicates);
    view->addSeparator();
    hooked(view, L::t(QStringLiteral("Storage"), QStringLiteral("التخزين")), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
        QStringLiteral("showStorage"), window, &MainWindow::onShowStorage);
    hooked(view, L::t(QStringLiteral("Activity"), QStringLiteral("النشاط")), QKeySequence(Qt::CTRL | Qt::Key_Y),
        QStringLiteral("showActivity"), window, &MainWindow::onShowActivity);

    QMenu* windows = bar->addMenu(L::t(QStringLiteral("Window"), QStringLiteral("نافذة")));
    windows->setObjectName(QStringLiteral("windowMenu"));
    item(windows, L::t(QStringLiteral("Minimise"), QStringLiteral("تصغير")), QKeySequence(Qt::CTRL | Qt::Key_M), QStringLiteral("minimise"),
        [] {
            if (QWidget* active = QApplication::activeWindow())
                active->showMinimized();
        });

    QMenu* help = bar->addMenu(L::t(QStringLiteral("Help"), QStringLiteral("مساعدة")));
    help->setObjectName(QStringLiteral("helpMenu"));
    hooked(help, L::t(QStringLiteral("How ") + app + QStringLiteral(" Works"), QStringLiteral("كيف يعمل ") + app), {},
        QStringLiteral("showGuide"), window, &MainWindow::onShowGuide);
    hooked(help, L::t(QStringLiteral("Take the Tour"), QStringLiteral("ابدأ الجولة")), {}, QStringLiteral("startTour"), window,
        &MainWindow::onStartTour);
}

} // namespace MainMenu
