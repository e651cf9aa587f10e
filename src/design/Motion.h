#pragma once

#include "design/VK.h"
#include "design/VKMotion.h"

#include <QAbstractButton>
#include <QPointer>

// The face the program's own views use for movement, over VKMotion, plus a
// background fade, a border flash and a glow that first stops a breathing.
namespace Motion {

inline bool isStill() { return VKMotion::isStill(); }
inline void scale(QWidget* view, double s) { VKMotion::scale(view, s); }
// Fades the view's background to `color` (none clears it), from what is on screen.
void fade(QWidget* view, const std::optional<QColor>& color, double duration = 0.18);
void glow(QWidget* view, const QColor& color = VK::accent(), float opacity = 0, double radius = 0);
inline void enter(QWidget* view) { VKMotion::enter(view, 0); }
// The border flashes `color` and settles back on its own colour over 1.1 s.
void flash(QWidget* view, const QColor& color);
// Gives every plain push button under `root` a hover background, once.
void enlivenButtons(QWidget* root);
// Enlivens the buttons of every window that becomes active, for the whole run.
void watchWindows();

} // namespace Motion

// The hover background of one plain push button; it lives as long as its button.
class ButtonLife : public QObject {
    Q_OBJECT
public:
    static void attach(QAbstractButton* button);
    static ButtonLife* of(const QAbstractButton* button);
    QAbstractButton* button() const { return button_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ButtonLife(QAbstractButton* button);
    QPointer<QAbstractButton> button_;
};
