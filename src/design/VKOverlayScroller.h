#pragma once

#include <QScrollBar>

class QAbstractScrollArea;

// A scroller that floats over the trailing edge of a list instead of taking a
// strip of its own: the kit's slim handle, shown only when there is more to
// scroll to, and then only while the list moves or the pointer is over it.
// A list at rest shows its rows and nothing else.
class VKOverlayScroller : public QScrollBar {
    Q_OBJECT
public:
    // Replaces the area's own vertical scroller, which stays as the keeper of
    // the position (the wheel and the keys still move it).
    static VKOverlayScroller* install(QAbstractScrollArea* area);

    // How long it stays after the list last moved.
    static constexpr qint64 lingerMs = 1200;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit VKOverlayScroller(QAbstractScrollArea* area);
    void place();
    void wake();
    void settle();

    QAbstractScrollArea* area_;
    qint64 movedAt_ = -1;
    bool hovered_ = false;
};
