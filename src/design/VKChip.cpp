/*
 * Draws a rounded toggle whose on state changes through setOn() alone, because the empty
 * nextCheckState() keeps a click from flipping it. The constructor and setOn() both end in
 * paint(), which turns the state and hover into two colours that paintEvent() uses later. The size
 * follows from the measured title and symbol.
 */
#include "design/VKChip.h"

#include "design/VKMotion.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int chipSymbolGap = 4;
}

VKChip::VKChip(const QString& title, const QString& symbol, QWidget* parent)
    : VKPressable({0.96, false, true}, parent)
{
    setText(title);
    setAccessibleName(title);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    if (!symbol.isEmpty())
        symbol_ = VKSymbol::image(symbol, 11, QFont::DemiBold);
    // Checkable only so assistive technology reads it as a check box with its state.
    setCheckable(true);
    setFixedHeight(26);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    VK::follow(this, [this] { paint(); });
    paint();
}

void VKChip::setOn(bool on)
{
    on_ = on;
    // The button's checked flag mirrors on_, so assistive technology reports the same state that
    // the colours show.
    setChecked(on);
    paint();
}

void VKChip::paint()
{
    VK::Drawing drawing(this);
    // On wins over hover: a chip that is on keeps its accent colours under the pointer.
    ink_ = on_ ? VK::accentText() : isHovering() ? VK::text() : VK::text2();
    fill_ = on_ ? VK::accentSoft() : isHovering() ? VK::hover() : VK::fill();
    update();
}

int VKChip::naturalContentWidth() const
{
    const QFontMetricsF fm(VKType::label());
    qreal width = fm.horizontalAdvance(text());
    if (symbol_)
        width += symbol_->size + chipSymbolGap;
    return int(std::ceil(width));
}

// The padding is 22 without a symbol and 34 with one: a title 40.2 wide rounds up to 41 and gives
// 63 by 26.
QSize VKChip::sizeHint() const { return QSize(naturalContentWidth() + (symbol_ ? 34 : 22), 26); }

void VKChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A radius of 13 is half the fixed height of 26, which makes both ends full semicircles.
    path.addRoundedRect(QRectF(rect()), 13, 13);
    p.fillPath(path, fill_);
    VKSymbol::drawWithTitle(p, QRectF(rect()), symbol_, text(), VKType::label(), ink_, chipSymbolGap,
        layoutDirection() == Qt::RightToLeft, devicePixelRatioF());
}




