/*
 * Draws a small capsule behind a centred child label whose text, plus the margins, sets the width.
 * A subclass's paint() picks the colours and hands them to setLook(), which stores them and asks
 * for a repaint. paintEvent() then draws only the capsule, and the label draws its own text.
 */
#include "design/VKPill.h"

#include "core/L.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

VKPill::VKPill(const QString& text, const QFont& font, qreal padding, qreal radius, QWidget* parent)
    : QWidget(parent)
    , label_(new QLabel(L::digits(text), this))
    , padding_(padding)
    , radius_(radius)
{
    label_->setTextFormat(Qt::PlainText);
    label_->setFont(font);
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
    setToolTip(text);
    VK::follow(this, [this] { paint(); });
}

QString VKPill::stringValue() const { return label_->text(); }

void VKPill::setStringValue(const QString& text)
{
    label_->setText(text);
    setAccessibleName(text);
    // A layout picks up the new width through updateGeometry(); a pill outside a layout gets it
    // from resize().
    updateGeometry();
    resize(sizeHint());
}

void VKPill::paint() { update(); }

void VKPill::setLook(const QColor& fill, std::optional<QColor> border, const QColor& ink)
{
    fill_ = fill;
    border_ = border;
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, ink);
    label_->setPalette(palette);
    update();
}

QSize VKPill::sizeHint() const
{
    const int text = label_->text().isEmpty() ? 0 : label_->fontMetrics().horizontalAdvance(label_->text());
    // Rounded up so that fractional margins do not cut into the text: 31 of text with a padding of
    // 6.25 gives 43.5, so 44.
    return {std::max(20, int(std::ceil(text + 2 * padding_))), 20};
}

void VKPill::paintEvent(QPaintEvent*)
{
    label_->setGeometry(QRect(int(padding_), 0, std::max(0, width() - int(2 * padding_)), height()));
    if (fill_.alpha() == 0 && !border_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A one-pixel pen straddles its path, so the box moves in by half a pixel to keep the whole
    // line inside the widget.
    const QRectF box = border_ ? QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5) : QRectF(rect());
    path.addRoundedRect(box, radius_, radius_);
    p.fillPath(path, fill_);
    if (border_) {
        p.setPen(QPen(*border_, 1));
        p.drawPath(path);
    }
}
