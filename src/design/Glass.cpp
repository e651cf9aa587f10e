/*
 * Blends colours for glass surfaces and provides the glass view, its floating panel and the bar
 * button. GlassPopover wraps a GlassView in a frameless tool window that does not take focus, and
 * present() places and shows it.
 */
#include "design/Glass.h"

#include "design/VKMotion.h"
#include "core/AppConfig.h"

#include <QVBoxLayout>

namespace Glass {

// Moves each channel from the base towards `color`: 0.25 of black over white gives 0.75. The
// fraction is clamped, and if either colour is invalid `color` comes back unblended.
QColor solid(const QColor& color, qreal fraction, const std::optional<QColor>& base)
{
    const QColor under = base ? *base : VK::raised().resolved();
    if (!color.isValid() || !under.isValid())
        return color;
    const qreal f = std::clamp(fraction, 0.0, 1.0);
    auto mix = [f](float a, float b) { return a + (b - a) * float(f); };
    const QColor a = under.toRgb(), b = color.toRgb();
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
        mix(a.alphaF(), b.alphaF()));
}

} // namespace Glass

GlassView::GlassView(qreal radius, QWidget* parent)
    : VKGlassView(radius, false, parent)
{
    setAttribute(Qt::WA_Hover);
}

void GlassView::enterEvent(QEnterEvent* event)
{
    VKGlassView::enterEvent(event);
    // The callback is optional, and calling an empty std::function would throw.
    if (onInside)
        onInside(true);
}

void GlassView::leaveEvent(QEvent* event)
{
    VKGlassView::leaveEvent(event);
    if (onInside)
        onInside(false);
}

GlassPopover::GlassPopover(qreal radius, bool passesClicksThrough, QWidget* parent)
    : QWidget(parent,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
            | (passesClicksThrough ? Qt::WindowTransparentForInput : Qt::WindowFlags()))
    , glass_(new GlassView(radius, this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents, passesClicksThrough);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(glass_);
    resize(320, 200);
}

void GlassPopover::present(const QRect& frame)
{
    if (Offscreen::isOn)
        return;
    // Read before show(), after which the panel would count as visible and never pop in.
    const bool wasVisible = isVisible();
    setGeometry(frame);
    setWindowOpacity(1.0);
    show();
    raise();
    if (!wasVisible && !VKMotion::isStill())
        VKMotion::popIn(glass_, {0.5, 0.5}, 0);
}

GlassButton::GlassButton(const QString& label, bool isMain, QWidget* parent)
    : VKButton(label, isMain ? Kind::primary : Kind::secondary, isMain ? Size::large : Size::regular, {}, parent)
    , label_(label)
{
    if (!label.isEmpty())
        setToolTip(label);
}

void GlassButton::setLabel(const QString& label)
{
    const QString previous = label_;
    label_ = label;
    setTitle(label);
    // A tooltip equal to the old label still follows it: going from "Scan" to "Stop" changes a
    // tooltip "Scan" but leaves "Starts a scan" alone.
    if (toolTip().isEmpty() || toolTip() == previous)
        setToolTip(label);
}
