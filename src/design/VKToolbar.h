#pragma once

#include <QList>
#include <QWidget>

class QHBoxLayout;
class VKDivider;

// A window's toolbar strip, 46 points tall: leading and trailing groups and a
// hairline along the bottom. Dragging the strip moves the window.
class VKToolbar : public QWidget {
    Q_OBJECT
public:
    // The desktop draws its window buttons in the title bar, not over the strip,
    // so nothing needs room at the leading end unless asked.
    explicit VKToolbar(const QList<QWidget*>& leading = {}, const QList<QWidget*>& trailing = {},
        bool windowButtons = false, QWidget* parent = nullptr);
    QHBoxLayout* leading() const { return leading_; }
    QHBoxLayout* trailing() const { return trailing_; }
    VKDivider* line() const { return line_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QHBoxLayout* leading_;
    QHBoxLayout* trailing_;
    VKDivider* line_;
};
