/*
 * Lays a child widget over a scroll area's viewport and paints a gradient at each end that has
 * more to scroll to. Scroll bar value and range signals trigger repaints, and an event filter on
 * the viewport keeps the geometry matched. Whether an edge fades is read from the scroll bar at
 * paint time, so no scroll state is kept here.
 */
#include "design/VKScrollFade.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>

// Returns null for a null area. Otherwise the area becomes the parent and deletes the fade with
// itself.
VKScrollFade* VKScrollFade::install(QAbstractScrollArea* area, const VKColor& surface, int depth)
{
    return area ? new VKScrollFade(area, surface, depth) : nullptr;
}

VKScrollFade::VKScrollFade(QAbstractScrollArea* area, const VKColor& surface, int depth)
    : QWidget(area)
    , area_(area)
    , surface_(surface)
    , depth_(depth)
{
    setObjectName(QStringLiteral("vk.scrollFade"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    QScrollBar* bar = area->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    connect(bar, &QScrollBar::rangeChanged, this, qOverload<>(&QWidget::update));
    area->viewport()->installEventFilter(this);
    VK::follow(this, [this] { update(); });
    // The filter reports later changes only, so the present geometry is taken once here.
    follow();
    show();
}

bool VKScrollFade::fadesTop() const
{
    const QScrollBar* bar = area_->verticalScrollBar();
    return bar->value() > bar->minimum();
}

bool VKScrollFade::fadesBottom() const
{
    const QScrollBar* bar = area_->verticalScrollBar();
    return bar->value() < bar->maximum();
}

void VKScrollFade::follow()
{
    // Over the visible part only: the scroll bar beside it stays clear.
    setGeometry(area_->viewport()->geometry());
    // The viewport is a sibling under the same parent, so the fade has to be stacked above it to
    // be seen.
    raise();
}

bool VKScrollFade::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == area_->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        follow();
    // The base returns false, so the viewport still receives its own event.
    return QWidget::eventFilter(watched, event);
}

void VKScrollFade::paintEvent(QPaintEvent*)
{
    const bool top = fadesTop(), bottom = fadesBottom();
    if (!top && !bottom)
        return;
    VK::Drawing drawing(this);
    const QColor solid = surface_.resolved();
    QColor clear = solid;
    clear.setAlpha(0);
    // At most a third of the height, so the two fades cannot meet: at a height of 60, a depth of
    // 28 becomes 20 and leaves 20 clear in the middle.
    const int depth = std::min(depth_, height() / 3);
    QPainter painter(this);
    if (top) {
        QLinearGradient fade(0, 0, 0, depth);
        fade.setColorAt(0, solid);
        fade.setColorAt(1, clear);
        painter.fillRect(QRect(0, 0, width(), depth), fade);
    }
    if (bottom) {
        QLinearGradient fade(0, height() - depth, 0, height());
        fade.setColorAt(0, clear);
        fade.setColorAt(1, solid);
        painter.fillRect(QRect(0, height() - depth, width(), depth), fade);
    }
}
