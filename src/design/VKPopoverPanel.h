#pragma once

#include <QPointF>
#include <QRect>
#include <QWidget>

class VKGlassView;

// A borderless floating panel on a glass surface, kept inside the free area of
// its screen, that pops in from an anchor. Callers add their views to surface().
class VKPopoverPanel : public QWidget {
    Q_OBJECT
public:
    explicit VKPopoverPanel(QSize size, QWidget* parent = nullptr);
    VKGlassView* surface() const { return surface_; }
    // Shows the panel at `frame` (screen coordinates), moved at least 8 points
    // inside the free area of the screen it touches; `anchor` is in the
    // surface's unit square (top centre by default).
    void showAt(const QRect& frame, QPointF anchor = {0.5, 0.0});
    // `frame` moved, its size kept, to lie 8 points inside `free`.
    static QRect clamp(const QRect& frame, const QRect& free);

private:
    VKGlassView* surface_;
};
