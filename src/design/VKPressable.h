#pragma once

#include <QAbstractButton>

// The hover and press handling every clickable control of the kit shares: the
// hover look follows the pointer (optionally fading in over a short moment and
// leaving at once), and a press shrinks the control a little until release. A
// release outside the control cancels the click. Subclasses paint from
// isHovering() in paint().
class VKPressable : public QAbstractButton {
    Q_OBJECT
public:
    bool isHovering() const { return hovering_; }
    virtual void paint() = 0;
    // The fill the control paints for its present state.
    virtual QColor fillColor() const = 0;

protected:
    struct Feel {
        qreal pressScale = 0.97; // 1: the control does not shrink
        bool fadeHover = false;
        bool hoverWhenDisabled = false;
    };
    explicit VKPressable(Feel feel, QWidget* parent = nullptr);

    // The hover fill to paint now (it may still be fading in).
    QColor presentedFill(const QColor& fill) const;

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Feel feel_;
    bool hovering_ = false;
};
