/*
 * Builds a notice as one row of icon, text and optional buttons, then paints its rounded box by
 * hand. paint() resolves the tone's colours and the icon's pixmap into members and paintEvent()
 * draws only from those, so a colour change has to go through paint() to show. Closing calls
 * onClose, fades the widget and then deletes it.
 */
#include "design/VKNotice.h"

#include "design/VKButton.h"
#include "design/VKLabel.h"
#include "design/VKMotion.h"
#include "core/L.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

VKNotice::VKNotice(const QString& message, VKTone tone, const std::optional<QString>& title,
    const std::optional<QString>& action, bool closable, QWidget* parent)
    : QWidget(parent)
    , tone_(tone)
    , message_(VKLabel(message, VKType::body(), VK::text()))
    , icon_(new QLabel)
{
    icon_->setFixedSize(16, 16);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    if (title)
        text->addWidget(VKLabel(*title, VKType::bodyStrong(), VK::text()));
    text->addWidget(message_);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 10, 10);
    row->setSpacing(12);
    // icon_ was made without a parent; the row belongs to the notice, so adding it here makes the
    // notice its owner.
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addLayout(text, 1);
    if (action) {
        actionButton_ = new VKButton(*action, VKButton::Kind::secondary, VKButton::Size::small);
        connect(actionButton_, &VKButton::clicked, this, [this] {
            if (onAction)
                onAction();
        });
        row->addWidget(actionButton_, 0, Qt::AlignVCenter);
    }
    if (closable) {
        closeButton_ = new VKIconButton(QStringLiteral("xmark"),
            L::t(QStringLiteral("Close this notice"), QStringLiteral("إغلاق هذا التنبيه")), 24);
        connect(closeButton_, &VKIconButton::clicked, this, &VKNotice::closed);
        row->addWidget(closeButton_, 0, Qt::AlignVCenter);
    }
    setAccessibleName(title ? *title + QStringLiteral(". ") + message : message);
    VK::follow(this, [this] { paint(); });
    paint();
}

void VKNotice::paint()
{
    VK::Drawing drawing(this);
    fill_ = VKTones::wash(tone_).resolved();
    border_ = VK::line().resolved();
    const auto image = VKSymbol::image(VKTones::symbol(tone_), 15, QFont::DemiBold);
    icon_->setPixmap(image ? image->pixmap(VKTones::color(tone_).resolved(), devicePixelRatioF()) : QPixmap());
    update();
}

void VKNotice::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset keeps the 1-pixel border whole: its stroke is centred on the path, so
    // at the left it covers 0 to 1.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.fillPath(path, fill_);
    p.setPen(QPen(border_, 1));
    p.drawPath(path);
}

void VKNotice::closed()
{
    if (onClose)
        onClose();
    QPointer<VKNotice> self(this);
    // The fade's completion can come after the notice is gone, so it holds a guarded pointer
    // instead of `this`.
    VKMotion::fade(this, 0, VKMotion::isStill() ? 0 : 0.18, [self] {
        if (self)
            self->deleteLater();
    });
}
