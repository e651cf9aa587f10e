#pragma once

#include <QList>
#include <QString>
#include <functional>

class QMenu;
class QMenuBar;
class QWidget;

// A complete menu bar for one of the suite's programs: the application menu,
// Edit, the program's own menus, and Window, with the desktop's usual shortcuts.
// The standard commands go to the widget that has the keyboard focus (or the
// nearest parent that can take them) and to the active window.
namespace VKMainMenu {

QMenuBar* make(const QString& appName, std::function<void()> settings = {}, std::function<void()> signOut = {},
    const QList<QMenu*>& own = {}, QWidget* parent = nullptr);

} // namespace VKMainMenu
