#pragma once

#include "design/VK.h"

#include <QWidget>

class QAbstractScrollArea;

// Soft edges on a scrolling list: where the list runs on past the top or the
// bottom of what shows, its rows fade into the surface behind them, so a row
// cut by the edge reads as "more here" instead of as a fault. It stands over
// the list's visible part, follows its size and never takes a click.
class VKScrollFade : public QWidget {
    Q_OBJECT
public:
    // `surface` is the colour behind the list; `depth` how far in the fade reaches.
    static VKScrollFade* install(QAbstractScrollArea* area, const VKColor& surface, int depth = 28);

    bool fadesTop() const;
    bool fadesBottom() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    VKScrollFade(QAbstractScrollArea* area, const VKColor& surface, int depth);
    void follow();

    QAbstractScrollArea* area_;
    VKColor surface_;
    int depth_;
};
