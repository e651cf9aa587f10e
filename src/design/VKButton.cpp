/*
 * Paints the title button and the square icon button from cached colours. In both classes paint()
 * picks the colours from the current state and asks for a repaint, and paintEvent() only draws
 * what was picked, so a setter that affects colour has to go through paint(). Size comes from
 * metrics() for the title button and from the diameter for the icon button. Both record why focus
 * arrived, and draw the ring only after Tab or Backtab.
 */
#include "design/VKButton.h"

#include "design/VKLayer.h"
#include "design/VKMotion.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

constexpr int symbolGap = 6;
const QString hoverKey = QStringLiteral("vk.hoverFill");

QPainterPath rounded(const QRectF& box, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    return path;
}

} // namespace

void vkPaintFocusRing(QWidget* widget, QPainter& painter, qreal radius)
{
    QColor ring = widget->palette().color(QPalette::Highlight);
    ring.setAlphaF(0.8f);
    painter.setPen(QPen(ring, 2));
    painter.setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on the path, so the inset of 1 keeps the whole stroke inside
    // the widget.
    painter.drawPath(rounded(QRectF(widget->rect()).adjusted(1, 1, -1, -1), radius));
}

VKButton::Metrics VKButton::metrics(Size size)
{
    switch (size) {
    case Size::small:
        return {26, 10, VKType::system(12, QFont::DemiBold), 7, 13};
    case Size::large:
        return {40, 18, VKType::buttonLarge(), 10, 14};
    case Size::regular:
        break;
    }
    // Regular leaves the switch by break and lands here, so the function returns a value on every
    // path.
    return {32, 14, VKType::button(), 8, 13};
}

VKButton::VKButton(const QString& title, Kind kind, Size size, const QString& symbol, QWidget* parent)
    : VKPressable({0.97, true, false}, parent)
    , kind_(kind)
    , size_(size)
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::ArrowCursor);
    if (!symbol.isEmpty())
        symbol_ = VKSymbol::image(symbol, metrics(size).symbolSize, QFont::DemiBold);
    // Only the height is pinned. The width follows sizeHint() through the Fixed policy, which is
    // why changes to the title or symbol must call updateGeometry().
    setFixedHeight(int(metrics(size).height));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    VK::follow(this, [this] { paint(); });
    setTitle(title);
    paint(); // also when the title is empty and setTitle had nothing to change
}

void VKButton::setKind(Kind kind)
{
    kind_ = kind;
    // Whatever the layer holds under hoverKey belongs to the old kind, so it goes before the new
    // colours are chosen.
    if (VKLayer* layer = VKLayer::existing(this))
        layer->remove(hoverKey);
    paint();
}

void VKButton::setTitle(const QString& title)
{
    // The chrome sets every label on each refresh; an unchanged one must not
    // lay the bar out and repaint it again.
    if (title == text() && accessibleName() == title)
        return;
    setText(title);
    setAccessibleName(title);
    updateGeometry();
    paint();
}

void VKButton::setSymbol(const std::optional<VKSymbol::Image>& symbol)
{
    symbol_ = symbol;
    updateGeometry();
    paint();
}

// The title stays set as text and accessible name; only measuring and drawing leave it out.
// Colours don't depend on this, so update() is enough.
void VKButton::setImageOnly(bool imageOnly)
{
    imageOnly_ = imageOnly;
    updateGeometry();
    update();
}

void VKButton::paint()
{
    VK::Drawing drawing(this);
    switch (kind_) {
    case Kind::primary:
        ink_ = VK::onAccent();
        fill_ = isHovering() ? VK::accentHover() : VK::accent();
        break;
    case Kind::secondary:
        ink_ = VK::text();
        fill_ = isHovering() ? VK::press() : VK::fill();
        break;
    case Kind::quiet:
        ink_ = isHovering() ? VK::text() : VK::text2();
        // resolved() gives both branches of the conditional the type QColor.
        fill_ = isHovering() ? VK::hover().resolved() : QColor(Qt::transparent);
        break;
    case Kind::danger: {
        ink_ = VK::danger();
        QColor wash = VK::danger();
        wash.setAlphaF(0.12f);
        fill_ = isHovering() ? wash : QColor(Qt::transparent);
        break;
    }
    }
    update();
}

// The width is cached against both title and font, so a change in either measures again. The gap
// counts only when symbol and title both show: a 13 symbol beside a 50 wide title gives 13 + 6 +
// 50 = 69. Rounding up keeps a fractional title width from being cut.
int VKButton::naturalContentWidth() const
{
    const QFont font = metrics(size_).font;
    const bool showsText = !imageOnly_ && !text().isEmpty();
    // Asked by every layout pass and every paint; shaping the title is the cost.
    if (showsText && (measuredText_ != text() || measuredFont_ != font)) {
        measuredText_ = text();
        measuredFont_ = font;
        measuredWidth_ = QFontMetricsF(font).horizontalAdvance(measuredText_);
    }
    qreal width = showsText ? measuredWidth_ : 0;
    if (symbol_)
        width += symbol_->size + (showsText ? symbolGap : 0);
    return int(std::ceil(width));
}

QSize VKButton::sizeHint() const
{
    const Metrics m = metrics(size_);
    // With that content of 69, a regular button asks for 69 + 2 * 14 = 97 by 32.
    return QSize(naturalContentWidth() + int(2 * m.padding), int(m.height));
}

void VKButton::paintEvent(QPaintEvent*)
{
    const Metrics m = metrics(size_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(alphaValue());
    p.fillPath(rounded(rect(), m.radius), presentedFill(fill_));

    const bool showsText = !imageOnly_ && !text().isEmpty();
    const int content = naturalContentWidth();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Centres symbol and title as one block. At width 97 and content 69, x is 14: left to right
    // the symbol sits at 14 and the title at 33, right to left the title stays at 14 and the
    // symbol goes to 14 + 69 - 13 = 70.
    qreal x = (width() - content) / 2.0;
    // The symbol leads the title: on the left, or on the right in right-to-left layouts.
    if (symbol_) {
        const qreal side = symbol_->size;
        const qreal sx = rtl ? x + content - side : x;
        const QPixmap pixmap = symbol_->pixmap(ink_, devicePixelRatioF());
        p.drawPixmap(QPointF(sx, (height() - side) / 2.0), pixmap);
        if (!rtl)
            x += side + (showsText ? symbolGap : 0);
    }
    if (showsText) {
        p.setFont(m.font);
        p.setPen(ink_);
        const qreal textWidth = content - (symbol_ ? symbol_->size + symbolGap : 0);
        p.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
    }
    // hasFocus() is checked as well because keyboardFocus_ keeps its last value after focus
    // leaves.
    if (hasFocus() && keyboardFocus_)
        vkPaintFocusRing(this, p, m.radius);
}





void VKButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    // Enabled state sets the opacity and layout direction the symbol's side; both are read while
    // drawing, so a repaint is needed.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::LayoutDirectionChange)
        paint();
}

void VKButton::focusInEvent(QFocusEvent* event)
{
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

VKIconButton::VKIconButton(const QString& symbol, const QString& label, qreal diameter, QWidget* parent)
    : VKPressable({0.94, false, false}, parent)
    , diameter_(diameter)
    , tint_(VK::text2())
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    // symbolSize() reads diameter_, which the initialiser list has already set. The label goes to
    // the image, the tooltip and the accessible name.
    symbol_ = VKSymbol::image(symbol, symbolSize(), QFont::Normal, label);
    setToolTip(label);
    setAccessibleName(label);
    // Checkable only so assistive technology hears the lit state.
    setCheckable(true);
    setFixedSize(int(diameter), int(diameter));
    VK::follow(this, [this] { paint(); });
    paint();
}

// Rounded to a whole size: a diameter of 28 gives 15.12, so 15.
qreal VKIconButton::symbolSize() const { return std::round(diameter_ * 0.54); }

void VKIconButton::setTint(const VKColor& tint)
{
    tint_ = tint;
    paint();
}

void VKIconButton::setLit(bool lit)
{
    // lit_ is set before setChecked(), which emits toggled() on a change, so a slot that asks
    // isLit() gets the new state.
    lit_ = lit;
    setChecked(lit);
    paint();
}

void VKIconButton::paint()
{
    VK::Drawing drawing(this);
    // Lit wins over hover, and hover over the tint. The tint is kept as a VKColor and resolved
    // afresh on each call.
    symbolColor_ = lit_ ? VK::accentText().resolved() : isHovering() ? VK::text().resolved() : tint_.resolved();
    fill_ = lit_ ? VK::accentSoft().resolved() : isHovering() ? VK::hover().resolved() : QColor(Qt::transparent);
    update();
}

QSize VKIconButton::sizeHint() const { return QSize(int(diameter_), int(diameter_)); }

void VKIconButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1.0 : 0.4);
    p.fillPath(rounded(rect(), cornerRadius()), fill_);
    if (symbol_) {
        const qreal side = symbol_->size;
        p.drawPixmap(QPointF((width() - side) / 2.0, (height() - side) / 2.0), symbol_->pixmap(symbolColor_, devicePixelRatioF()));
    }
    // The ring also hides while the pointer is over the button, and when the focus policy has been
    // set to none.
    if (hasFocus() && keyboardFocus_ && focusPolicy() != Qt::NoFocus && !underMouse())
        vkPaintFocusRing(this, p, cornerRadius());
}

// As on a text button, the ring marks travel by the keyboard, not the focus a
// window hands its first control when it opens.
void VKIconButton::focusInEvent(QFocusEvent* event)
{
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    VKPressable::focusInEvent(event);
}





void VKIconButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        paint();
}
