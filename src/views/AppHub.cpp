/*
 * Paints a disc with the program's icon centred on it, both sized from the widget's shorter side,
 * and repaints when the VK hub reports a change.
 */
#include "views/AppHub.h"

#include "design/VarnokOrb.h"

#include "design/VK.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>

AppHub::AppHub(QWidget* parent)
    : QWidget(parent)
{
    // Clicks and hovering pass through to whatever lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&VK::Hub::shared(), &VK::Hub::changed, this, qOverload<>(&QWidget::update));
}

// A hub of 100 by 80 gets a disc of 56 and an icon of 33.6.
double AppHub::discSide() const { return 0.7 * std::min(width(), height()); }

double AppHub::iconSide() const { return 0.42 * std::min(width(), height()); }

void AppHub::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    VK::Drawing drawing(this);
    const QPointF centre = rect().center() + QPointF(0.5, 0.5);
    const double disc = discSide();
    p.setPen(QPen(VK::line2().resolved(), 1));
    p.setBrush(VK::raised().resolved());
    p.drawEllipse(centre, disc / 2, disc / 2);
    const QIcon icon = VarnokOrb::applicationIcon();
    if (icon.isNull())
        return;
    const double side = iconSide();
    const QRectF place(centre.x() - side / 2, centre.y() - side / 2, side, side);
    // QIcon paints into whole pixels, so the place grows to the pixel rectangle around it.
    icon.paint(&p, place.toAlignedRect());
}
