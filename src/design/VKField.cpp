/*
 * Draws its own rounded background and leaves the text, cursor and placeholder to QLineEdit. Focus
 * changes flip editing_ and call paint(), which stores the fill and border and updates the
 * palette. paintEvent() then draws the shape first and the base class's content over it.
 */
#include "design/VKField.h"

#include "design/VK.h"
#include "design/VKType.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

VKField::VKField(const QString& placeholder, const QString& text, bool secure, QWidget* parent)
    : QLineEdit(text, parent)
{
    setFrame(false);
    setFont(VKType::body());
    setTextMargins(10, 0, 10, 0);
    setFixedHeight(32);
    setPlaceholderText(placeholder);
    setAccessibleDescription(placeholder);
    if (secure)
        setEchoMode(QLineEdit::Password);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    VK::follow(this, [this] { paint(); });
    paint();
}

void VKField::paint()
{
    VK::Drawing drawing(this);
    fill_ = VK::sunken().resolved();
    border_ = editing_ ? VK::accent().resolved() : VK::line2().resolved();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, VK::text().resolved());
    palette.setColor(QPalette::PlaceholderText, VK::text3().resolved());
    // A transparent base keeps QLineEdit from covering the rounded fill drawn beneath it.
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
    update();
}

void VKField::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before QLineEdit::paintEvent() opens its own, as a
        // widget can have only one active painter at a time.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled())
            p.setOpacity(0.5);
        const qreal w = borderWidth();
        QPainterPath path;
        // A stroke is centred on its path, so insetting by half its width keeps it inside the
        // widget: 0.75 for the 1.5 ring while editing, 0.5 otherwise.
        path.addRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), 8, 8);
        p.fillPath(path, fill_);
        p.setPen(QPen(border_, w));
        p.drawPath(path);
    }
    QLineEdit::paintEvent(event);
}

void VKField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    editing_ = true;
    paint();
}

void VKField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    editing_ = false;
    paint();
}

void VKField::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    // The stored colours stay valid here, since paintEvent() reads isEnabled() itself to choose
    // the opacity.
    if (event->type() == QEvent::EnabledChange)
        update();
}
