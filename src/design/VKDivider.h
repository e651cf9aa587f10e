#pragma once

#include <QWidget>

// A one-point hairline in the line colour, horizontal or vertical.
class VKDivider : public QWidget {
    Q_OBJECT
public:
    explicit VKDivider(bool vertical = false, QWidget* parent = nullptr);
    bool isVertical() const { return vertical_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool vertical_;
};
