#pragma once
#include "moves/Journal.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

// The tray icon that shows while folders are watched: what is watched, open
// the program, undo the last tidy, the history, quit. Hidden where the desktop
// has no tray.
class StatusItem : public QObject {
    Q_OBJECT
public:
    // Undo Last Zuro puts back the last undoable batch of `journal`.
    explicit StatusItem(Journal journal, QObject* parent = nullptr);
    ~StatusItem() override;

    // The watched folders (told by the watcher's owner) and whether a tray
    // exists; replaceable for tests.
    std::function<QStringList()> watching;
    std::function<bool()> trayAvailable;
    std::function<void()> openWindow;
    std::function<void()> showActivity; // empty while the history window is not part of the program

    // Rebuilds the icon and its menu from the watched folders.
    void refresh();
    // True while the icon exists.
    bool isShown() const { return icon_ != nullptr; }
    QMenu* menu() const { return menu_.get(); }
    // Puts the last undoable batch back and says how many files returned.
    void undoLast();

Q_SIGNALS:
    void toast(const QString& text, const QString& symbol);

private:
    const Journal journal_;
    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon* icon_ = nullptr;
};
