#include "design/WrappingField.h"

#include <cmath>

WrappingField::WrappingField(QWidget* parent)
    : QLabel(parent)
{
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
}

QSize WrappingField::sizeHint() const
{
    if (width() <= 0)
        return QLabel::sizeHint();
    // No width of its own; the height of the wrapped text at the current width.
    return QSize(-1, int(std::ceil(qreal(heightForWidth(int(sizedFor_ > 0 ? sizedFor_ : width()))))));
}

void WrappingField::setText(const QString& text)
{
    QLabel::setText(text);
    updateGeometry();
}

void WrappingField::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    if (std::abs(width() - sizedFor_) > 0.5) {
        sizedFor_ = width();
        updateGeometry();
    }
}
