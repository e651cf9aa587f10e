#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class QWidget;

// Watches one window for VKRoom: its moves and resizes (remembered as the
// frame the person wants, then refitted once the button is up), its
// activation, the screens and the strip announcements of the other programs.
class VKRoomKeeper : public QObject {
    Q_OBJECT
public:
    VKRoomKeeper(QWidget* window, std::optional<QString> own);

    // How long after a move or resize the window is checked.
    static constexpr int settleMs = 150;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void frameChanged();
    void roomChanged();
    void check();
    void watchScreens();

    QPointer<QWidget> window_;
    std::optional<QString> own_;
    bool pending_ = false;
};
