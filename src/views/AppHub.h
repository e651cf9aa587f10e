#pragma once

#include <QWidget>

// The disc with the program's icon at the centre of the box view's ball.
class AppHub : public QWidget {
    Q_OBJECT
public:
    explicit AppHub(QWidget* parent = nullptr);
    // The disc's and the icon's sides for the hub's current size.
    double discSide() const;
    double iconSide() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
