#include "design/VKCard.h"

#include "design/VKBlend.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// A rounded outline drawn inside the widget so a one-point line stays crisp.
void paintSurface(QWidget* widget, qreal radius, const QColor& fill, const std::optional<QColor>& border)
{
    QPainter p(widget);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, std::max<qreal>(radius - 0.5, 0), std::max<qreal>(radius - 0.5, 0));
    p.fillPath(path, fill);
    if (border) {
        p.setPen(QPen(*border, 1));
        p.drawPath(path);
    }
}

} // namespace

VKCard::VKCard(qreal radius, QWidget* parent)
    : QWidget(parent)
    , radius_(radius)
{
    VK::follow(this, [this] { paint(); });
    paint();
}

void VKCard::setTone(Tone tone)
{
    tone_ = tone;
    paint();
}

void VKCard::paint()
{
    VK::Drawing drawing(this);
    switch (tone_) {
    case Tone::panel:
        fill_ = VK::panel();
        break;
    case Tone::raised:
        fill_ = VK::raised();
        break;
    case Tone::sunken:
        fill_ = VK::sunken();
        break;
    case Tone::glass:
        fill_ = VKBlend::glass();
        break;
    }
    border_ = tone_ == Tone::glass ? VKBlend::glassEdge() : VK::line().resolved();
    update();
}

void VKCard::paintEvent(QPaintEvent*) { paintSurface(this, radius_, fill_, border_); }

VKGlassView::VKGlassView(qreal radius, bool, QWidget* parent)
    : QWidget(parent)
    , radius_(radius)
{
    VK::follow(this, [this] { paint(); });
    paint();
}

void VKGlassView::paint()
{
    VK::Drawing drawing(this);
    fill_ = VK::raised();
    border_ = radius_ > 0 ? std::optional<QColor>(VK::line()) : std::nullopt;
    update();
}

void VKGlassView::paintEvent(QPaintEvent*) { paintSurface(this, radius_, fill_, border_); }
