#pragma once

#include <QWidget>

// A plain container; Qt widgets already lay out from the top-left corner, so
// the scrolling lists use it as their document view without anything more.
class FlippedView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};
