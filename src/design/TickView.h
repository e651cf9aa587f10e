#pragma once

#include "design/VK.h"
#include <QWidget>

class QPainter;

// The include tick on items that can be taken into or left out of a tidy. It
// only draws; clicks go to the view behind it.
class TickView : public QWidget {
    Q_OBJECT
public:
    explicit TickView(QWidget* parent = nullptr);
    bool isOn() const { return on_; }
    void setOn(bool on);
    const VKColor& color() const { return color_; }
    void setColor(const VKColor& color);
    // The box drawn for the current size (before its 1-point inset).
    QRectF box() const;
    // Draws the tick into `square` (resolved colours), for views that paint
    // their own ticks.
    static void paint(QPainter& painter, const QRectF& square, bool on, const QColor& fill);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool on_ = true;
    VKColor color_;
};
