/*
 * Adds a second scroll bar over the list and keeps it in step with the area's own hidden one, the
 * keeper. Range and steps flow from the keeper only, the value both ways. settle() decides
 * visibility; wake() and the pointer events feed it, and place() keeps the bar on its edge.
 */
#include "design/VKOverlayScroller.h"

#include "core/Clock.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPointer>
#include <QStyle>

VKOverlayScroller* VKOverlayScroller::install(QAbstractScrollArea* area) { return new VKOverlayScroller(area); }

VKOverlayScroller::VKOverlayScroller(QAbstractScrollArea* area)
    : QScrollBar(Qt::Vertical, area)
    , area_(area)
{
    setObjectName(QStringLiteral("overlayScroller"));
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScrollBar* keeper = area->verticalScrollBar();
    const auto follow = [this, keeper] {
        setRange(keeper->minimum(), keeper->maximum());
        setPageStep(keeper->pageStep());
        setSingleStep(keeper->singleStep());
        settle();
    };
    connect(keeper, &QScrollBar::rangeChanged, this, follow);
    // The two connections don't loop: setValue() with an unchanged value emits nothing, so the
    // echo ends there.
    connect(keeper, &QScrollBar::valueChanged, this, &QScrollBar::setValue);
    connect(this, &QScrollBar::valueChanged, keeper, &QScrollBar::setValue);
    // Only the person's scrolling (wheel, keys, a drag) wakes it: a list that
    // the program itself moves, or that clamps its position as it shrinks,
    // stays at rest.
    connect(keeper, &QAbstractSlider::actionTriggered, this, &VKOverlayScroller::wake);
    connect(this, &QAbstractSlider::actionTriggered, this, &VKOverlayScroller::wake);
    connect(this, &QAbstractSlider::sliderReleased, this, &VKOverlayScroller::wake);
    follow();
    setValue(keeper->value());
    area->installEventFilter(this);
    area->viewport()->installEventFilter(this);
    // An explicit hide stops Qt from showing this child along with the area; from here on only
    // settle() shows it.
    hide();
    place();
}

// Over the viewport's trailing edge: the right in a left-to-right list, the
// left in an Arabic one.
void VKOverlayScroller::place()
{
    const QRect port = area_->viewport()->geometry();
    const int thickness = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // QRect::right() is the last pixel inside, hence the + 1: a 300-pixel viewport at 0 and a
    // thickness of 10 give x = 290.
    const int x = area_->isRightToLeft() ? port.left() : port.right() + 1 - thickness;
    setGeometry(x, port.top(), thickness, port.height());
    raise();
}

void VKOverlayScroller::wake()
{
    movedAt_ = Clock::shared().elapsedMs();
    settle();
    QPointer<VKOverlayScroller> self(this);
    // Every wake plans its own check, and early ones do no harm: after moves at 0 and 500 ms, the
    // check at 1200 sees 700 ms and keeps the bar, and the one at 1700 hides it.
    Clock::shared().after(lingerMs, this, [self] {
        if (self)
            self->settle();
    });
}

void VKOverlayScroller::settle()
{
    const bool moving = movedAt_ >= 0 && Clock::shared().elapsedMs() - movedAt_ < lingerMs;
    const bool wanted = maximum() > minimum() && (hovered_ || moving || isSliderDown());
    if (wanted != isVisible())
        setVisible(wanted);
}

bool VKOverlayScroller::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::LayoutDirectionChange:
        place();
        break;
    case QEvent::Enter:
        // The viewport is filtered too, but its Leave also comes when the pointer moves onto the
        // bar, so only the area's counts.
        if (watched == area_) {
            hovered_ = true;
            settle();
        }
        break;
    case QEvent::Leave:
        if (watched == area_) {
            hovered_ = false;
            settle();
        }
        break;
    default:
        break;
    }
    return QScrollBar::eventFilter(watched, event);
}
