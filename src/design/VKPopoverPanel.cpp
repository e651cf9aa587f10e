/*
 * Builds a frameless tool window filled edge to edge by a glass surface and places it on a screen.
 * showAt() picks the screen, lets clamp() move the frame, shows the window and then animates the
 * surface rather than the window itself.
 */
#include "design/VKPopoverPanel.h"

#include "design/VKCard.h"
#include "design/VKMotion.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

VKPopoverPanel::VKPopoverPanel(QSize size, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , surface_(new VKGlassView(14))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(size);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(surface_);
}

// Right and bottom are settled first, so a frame too large for the area keeps its top left corner
// inside. In a free width of 1000 from 0, a frame at 900 and 200 wide moves to 792.
QRect VKPopoverPanel::clamp(const QRect& frame, const QRect& free)
{
    const QRect inside = free.adjusted(8, 8, -8, -8);
    QRect out = frame;
    if (out.right() > inside.right())
        out.moveRight(inside.right());
    if (out.left() < inside.left())
        out.moveLeft(inside.left());
    if (out.bottom() > inside.bottom())
        out.moveBottom(inside.bottom());
    if (out.top() < inside.top())
        out.moveTop(inside.top());
    return out;
}

void VKPopoverPanel::showAt(const QRect& frame, QPointF anchor)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    for (QScreen* candidate : QGuiApplication::screens())
        if (candidate->geometry().intersects(frame)) {
            // The first screen the frame touches wins; a frame that touches none goes to the
            // primary one.
            screen = candidate;
            break;
        }
    setGeometry(screen ? clamp(frame, screen->availableGeometry()) : frame);
    show();
    raise();
    VKMotion::popIn(surface_, anchor);
}
