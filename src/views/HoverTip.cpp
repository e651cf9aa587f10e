/*
 * Paints a rounded, bordered surface behind a word-wrapping label; say() changes the text and the
 * layout then fixes the widget's size to fit it.
 */
#include "views/HoverTip.h"

#include "design/VK.h"
#include "design/VKLabel.h"
#include "design/VKType.h"

#include <QPainter>
#include <QVBoxLayout>

HoverTip::HoverTip(QWidget* parent)
    : QWidget(parent)
    , label_(new VKText(QString(), VKType::label(), VK::text()))
{
    // The tip may lie under the pointer without taking the hover from the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    label_->setWordWrap(true);
    label_->setMaximumWidth(240);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(8, 4, 8, 4);
    box->addWidget(label_);
    box->setSizeConstraint(QLayout::SetFixedSize);
    connect(&VK::Hub::shared(), &VK::Hub::changed, this, [this] { update(); });
}

void HoverTip::say(const QString& text)
{
    label_->setText(text);
    adjustSize();
}

QString HoverTip::text() const { return label_->text(); }

void HoverTip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = VK::isDark(this);
    painter.setPen(QPen(VK::line().resolved(dark), 1));
    painter.setBrush(VK::raised().resolved(dark));
    // The half-pixel inset centres the one-pixel outline on the pixel rows, sharp and wholly
    // inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}
