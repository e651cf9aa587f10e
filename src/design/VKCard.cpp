/*
 * Both widgets draw in two steps: paint() resolves the fill and border into fields and requests a
 * repaint, and paintEvent() only hands those fields to the widget's own RoundedSurface.
 */
#include "design/VKCard.h"

#include "design/VKBlend.h"

#include <QPainter>

VKCard::VKCard(qreal radius, QWidget* parent)
    : QWidget(parent)
    , radius_(radius)
{
    VK::follow(this, [this] { paint(); });
    // A virtual call made in a constructor stays in this class, so a subclass's override of
    // paint() first runs on a later call, such as from setTone().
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

void VKCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Half a unit comes off the radius, so 14 draws as 13.5; the clamp keeps a radius of 0 from
    // going negative.
    surface_.paint(p, size(), std::max<qreal>(radius_ - 0.5, 0), fill_, border_);
}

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

void VKGlassView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    surface_.paint(p, size(), std::max<qreal>(radius_ - 0.5, 0), fill_, border_);
}
