#include "design/ScrollColumn.h"

#include "design/FlippedView.h"
#include "design/VKOverlayScroller.h"

#include <QScrollArea>
#include <QVBoxLayout>

ScrollColumn ScrollColumn::make(QWidget* parent, const QMargins& margins, int spacing)
{
    ScrollColumn made;
    made.area = new QScrollArea(parent);
    made.area->setFrameShape(QFrame::NoFrame);
    made.area->setWidgetResizable(true);
    made.area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Transparent without a style sheet: under one, every row the lists make
    // and show is restyled on its way in, the most of what rebuilding a list costs.
    made.area->setAutoFillBackground(false);
    made.area->viewport()->setAutoFillBackground(false);
    auto* document = new FlippedView;
    made.column = new QVBoxLayout(document);
    made.column->setContentsMargins(margins);
    made.column->setSpacing(spacing);
    made.column->addStretch(1);
    made.area->setWidget(document);
    // The scroll area paints what it holds; the list shows the surface behind it.
    document->setAutoFillBackground(false);
    // The scroller floats over the list only while it moves, as in every side list.
    VKOverlayScroller::install(made.area);
    return made;
}
