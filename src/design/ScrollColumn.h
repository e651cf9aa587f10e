#pragma once

#include <QMargins>

class QScrollArea;
class QVBoxLayout;
class QWidget;

// A borderless, transparent scroll area whose document is one column of widgets
// from the top, ending in a stretch, with an overlay scroller: the side panes'
// lists are built on it.
struct ScrollColumn {
    QScrollArea* area = nullptr;
    QVBoxLayout* column = nullptr; // its widget is the scrolled document

    static ScrollColumn make(QWidget* parent, const QMargins& margins, int spacing);
};
