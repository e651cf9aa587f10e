#pragma once

class MainWindow;

// The menu bar of the main window, built once in the run's language: the
// application, File, Edit, View, Window and Help menus. Items whose windows are
// not part of the program yet are present and disabled until the window's hook
// for them is set.
namespace MainMenu {
void install(MainWindow& window);
} // namespace MainMenu
