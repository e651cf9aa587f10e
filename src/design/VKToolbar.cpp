/*
 * Places two groups of widgets at opposite ends of a strip above a divider, and turns a left press
 * on the strip into a move of the whole window.
 */
#include "design/VKToolbar.h"

#include "design/VKDivider.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

VKToolbar::VKToolbar(const QList<QWidget*>& leading, const QList<QWidget*>& trailing, bool windowButtons, QWidget* parent)
    : QWidget(parent)
    , leading_(new QHBoxLayout)
    , trailing_(new QHBoxLayout)
    , line_(new VKDivider)
{
    setFixedHeight(46);
    for (QHBoxLayout* group : {leading_, trailing_}) {
        group->setSpacing(8);
        group->setContentsMargins(0, 0, 0, 0);
    }
    for (QWidget* view : leading)
        leading_->addWidget(view, 0, Qt::AlignVCenter);
    for (QWidget* view : trailing)
        trailing_->addWidget(view, 0, Qt::AlignVCenter);

    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(windowButtons ? 80 : 16, 0, 12, 0);
    strip->setSpacing(12);
    strip->addLayout(leading_);
    strip->addStretch(1);
    strip->addLayout(trailing_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The stretch gives the strip the height that the divider leaves of the fixed 46.
    column->addLayout(strip, 1);
    column->addWidget(line_);
    setAccessibleName(QStringLiteral("toolbar"));
}

void VKToolbar::mousePressEvent(QMouseEvent* event)
{
    // windowHandle() is null until the window has a native one; the press then gets the default
    // handling. After startSystemMove() the platform runs the drag, so no move or release handler
    // is needed here.
    if (event->button() == Qt::LeftButton && window()->windowHandle()) {
        window()->windowHandle()->startSystemMove();
        return;
    }
    QWidget::mousePressEvent(event);
}
