/*
 * Builds a menu bar whose commands find their target only when they are triggered. The edit
 * commands travel by method name from the focus widget up through its parents, and the window
 * commands go to whichever window is active at that moment. A single helper creates the items and
 * ties each handler to its own action, so the menus hold no pointer to a particular window or
 * editor. The bar is put together in a fixed order: application menu, Edit, the caller's own
 * menus, Window.
 */
#include "design/VKMainMenu.h"

#include "design/VK.h"
#include "design/VKWords.h"
#include "core/L.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QWidget>

namespace {

// The first of the focus widget and its parents that has `method`, as the
// desktop's edit commands travel.
void sendToFocus(const char* method)
{
    // With no focus widget the loop never starts and the command does nothing. The walk follows
    // QObject parents, which need not be widgets.
    for (QObject* target = QApplication::focusWidget(); target; target = target->parent()) {
        const QByteArray signature = QByteArray(method) + "()";
        // Qt looks methods up by full signature, such as "undo()", but invokes them by bare name.
        // Only signals, slots and invokable methods are found, so a widget that wants one of these
        // commands must declare it as such, without arguments.
        if (target->metaObject()->indexOfMethod(signature.constData()) >= 0) {
            QMetaObject::invokeMethod(target, method);
            return;
        }
    }
}

// An empty `act` gives an item without a handler. The action is also the connection's context, so
// the handler goes when the action does.
QAction* add(QMenu* menu, const QString& title, const QKeySequence& keys, std::function<void()> act)
{
    QAction* action = menu->addAction(title);
    action->setShortcut(keys);
    if (act)
        QObject::connect(action, &QAction::triggered, action, [act = std::move(act)] { act(); });
    return action;
}

QAction* forward(QMenu* menu, const QString& title, const QKeySequence& keys, const char* method)
{
    // Only the pointer is captured, so `method` must outlive the menu; the callers pass string
    // literals.
    return add(menu, title, keys, [method] { sendToFocus(method); });
}

void onActiveWindow(const std::function<void(QWidget*)>& act)
{
    if (QWidget* window = QApplication::activeWindow())
        act(window);
}

QMenu* applicationMenu(QMenuBar* bar, const QString& appName, std::function<void()> settings,
    std::function<void()> signOut)
{
    QMenu* menu = bar->addMenu(appName);
    add(menu, L::t(QStringLiteral("About %1"), QStringLiteral("حول %1")).arg(appName), {}, [appName] {
        QMessageBox::about(QApplication::activeWindow(), appName, appName + u'\n' + VK::appVersionLine());
    });
    if (settings) {
        menu->addSeparator();
        QAction* item = add(menu, L::t(QStringLiteral("Settings…"), QStringLiteral("الإعدادات…")),
            QKeySequence(Qt::CTRL | Qt::Key_Comma), std::move(settings));
        // On macOS Qt uses this role to move the item into the system's application menu; Quit
        // below gets its role for the same reason.
        item->setMenuRole(QAction::PreferencesRole);
    }
    if (signOut) {
        menu->addSeparator();
        add(menu, VKWords::signOutMenu(), {}, std::move(signOut));
    }
    // The desktop has no application-wide Services, Hide or Hide Others.
    menu->addSeparator();
    QAction* quit = add(menu, L::t(QStringLiteral("Quit %1"), QStringLiteral("إنهاء %1")).arg(appName),
        QKeySequence(Qt::CTRL | Qt::Key_Q), [] {
            // Windows get their close events first, before the event loop is asked to end.
            QApplication::closeAllWindows();
            QApplication::quit();
        });
    quit->setMenuRole(QAction::QuitRole);
    return menu;
}

QMenu* editMenu(QMenuBar* bar)
{
    QMenu* menu = bar->addMenu(L::t(QStringLiteral("Edit"), QStringLiteral("تحرير")));
    forward(menu, L::t(QStringLiteral("Undo"), QStringLiteral("تراجع")), QKeySequence(Qt::CTRL | Qt::Key_Z), "undo");
    forward(menu, L::t(QStringLiteral("Redo"), QStringLiteral("إعادة")), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
        "redo");
    menu->addSeparator();
    forward(menu, L::t(QStringLiteral("Cut"), QStringLiteral("قص")), QKeySequence(Qt::CTRL | Qt::Key_X), "cut");
    forward(menu, L::t(QStringLiteral("Copy"), QStringLiteral("نسخ")), QKeySequence(Qt::CTRL | Qt::Key_C), "copy");
    forward(menu, L::t(QStringLiteral("Paste"), QStringLiteral("لصق")), QKeySequence(Qt::CTRL | Qt::Key_V), "paste");
    forward(menu, L::t(QStringLiteral("Select All"), QStringLiteral("تحديد الكل")), QKeySequence(Qt::CTRL | Qt::Key_A),
        "selectAll");
    menu->addSeparator();
    forward(menu, L::t(QStringLiteral("Find…"), QStringLiteral("بحث…")), QKeySequence(Qt::CTRL | Qt::Key_F), "showFind");
    return menu;
}

QMenu* windowMenu(QMenuBar* bar)
{
    QMenu* menu = bar->addMenu(L::t(QStringLiteral("Window"), QStringLiteral("نافذة")));
    add(menu, L::t(QStringLiteral("Minimise"), QStringLiteral("تصغير")), QKeySequence(Qt::CTRL | Qt::Key_M),
        [] { onActiveWindow([](QWidget* w) { w->showMinimized(); }); });
    add(menu, L::t(QStringLiteral("Zoom"), QStringLiteral("تكبير")), {}, [] {
        onActiveWindow([](QWidget* w) { w->isMaximized() ? w->showNormal() : w->showMaximized(); });
    });
    add(menu, L::t(QStringLiteral("Close"), QStringLiteral("إغلاق")), QKeySequence(Qt::CTRL | Qt::Key_W),
        [] { onActiveWindow([](QWidget* w) { w->close(); }); });
    menu->addSeparator();
    add(menu, L::t(QStringLiteral("Bring All to Front"), QStringLiteral("إحضار الكل إلى الأمام")), {}, [] {
        // Hidden top-level widgets are skipped. Raising changes the stacking only and does not
        // activate a window.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->isWindow())
                top->raise();
    });
    return menu;
}

} // namespace

namespace VKMainMenu {

QMenuBar* make(const QString& appName, std::function<void()> settings, std::function<void()> signOut,
    const QList<QMenu*>& own, QWidget* parent)
{
    auto* bar = new QMenuBar(parent);
    applicationMenu(bar, appName, std::move(settings), std::move(signOut));
    editMenu(bar);
    // QMenuBar does not take ownership of a menu added by pointer, so the caller must keep these
    // alive as long as the bar uses them.
    for (QMenu* menu : own)
        bar->addMenu(menu);
    windowMenu(bar);
    return bar;
}

} // namespace VKMainMenu
