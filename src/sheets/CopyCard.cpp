/*
 * Shows one copy of a duplicated file as a card with a picture, its name and a line saying whether
 * it stays or moves, and runs the given action on a click or key press. Whether the copy is kept
 * is set once, in the constructor, and decides the wording and colours, so another choice needs
 * new cards. The picture starts as a symbol and setPicture() replaces it.
 */
#include "sheets/CopyCard.h"

#include "core/L.h"
#include "design/VK.h"
#include "design/VKLabel.h"
#include "design/VKMotion.h"
#include "design/VKType.h"
#include "moves/Savings.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

CopyCard::CopyCard(const DariVado& item, bool isKept, std::function<void()> action, QWidget* parent)
    : QWidget(parent)
    , kept_(isKept)
    , action_(std::move(action))
    , picture_(new QLabel(this))
{
    // At least 156 wide; a row of fewer than four copies shares the sheet's
    // width between them instead of leaving a blank strip after them.
    setMinimumWidth(minimumWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setMinimumHeight(148);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 6);
    column->setSpacing(4);
    column->setAlignment(Qt::AlignCenter);
    picture_->setFixedSize(140, 90);
    picture_->setAlignment(Qt::AlignCenter);
    const bool picture = DariVado::isPicture(item.kind);
    if (const auto symbol = VKSymbol::image(picture ? QStringLiteral("photo") : QStringLiteral("doc.text"), 36))
        picture_->setPixmap(symbol->pixmap(VK::text3().resolved(), devicePixelRatioF()));
    column->addWidget(picture_, 0, Qt::AlignHCenter);
    name_ = VKLabel(item.name(), VKType::small(), VK::text(), 0, 140);
    name_->setTextFormat(Qt::PlainText);
    name_->setWordWrap(true);
    // The side margins take 8 each, which leaves 156 - 16 = 140, as wide as the picture.
    // resizeEvent() widens the name when the card grows.
    name_->setFixedWidth(minimumWidth - 16);
    // A caption under the picture, centred like the size line below it in
    // either language; the name keeps its own direction inside.
    name_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(name_, 0, Qt::AlignHCenter);
    status_ = VKLabel((isKept ? L::t(QStringLiteral("Keep · "), QStringLiteral("أبقِ — "))
                              : L::t(QStringLiteral("Move · "), QStringLiteral("انقل — "))) +
                          Savings::bytes(item.size),
                      VKType::overline(), isKept ? VK::accentText() : VK::text3());
    column->addWidget(status_, 0, Qt::AlignHCenter);
    setAccessibleName(item.name() + QStringLiteral(", ") + (isKept ? QStringLiteral("kept") : QStringLiteral("will move")));
    setAccessibleDescription(L::t(QStringLiteral("Click to keep this copy"), QStringLiteral("انقر لإبقاء هذه النسخة")));
    setToolTip(accessibleDescription());
}

QString CopyCard::status() const { return status_->text(); }

void CopyCard::setPicture(const QImage& picture)
{
    // Scaled in device pixels and then marked with the ratio, so it stays sharp: at a ratio of 2
    // the picture fits 280 by 180 pixels and is drawn within 140 by 90.
    QPixmap pixmap = QPixmap::fromImage(picture.scaled(QSize(140, 90) * devicePixelRatioF(), Qt::KeepAspectRatio,
                                                       Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(devicePixelRatioF());
    picture_->setPixmap(pixmap);
    hasPicture_ = true;
}

// The name wraps at the card's own width, as wide as the card has grown.
void CopyCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A card 200 wide gives the name 184. The lower bound holds it at 140 or more, and name_ is
    // null until the constructor has made the label.
    if (name_)
        name_->setFixedWidth(std::max(minimumWidth, width()) - 16);
}

void CopyCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    VK::Drawing drawing(this);
    const qreal border = kept_ ? 1.5 : 1;
    // A pen is centred on the outline, so the box shrinks by half the border (0.75 for a kept
    // card) to keep the outer half of the line inside the widget.
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    painter.setPen(QPen(kept_ ? VK::accent().resolved() : VK::line().resolved(), border));
    painter.setBrush(kept_ ? VK::accentSoft().resolved() : VK::raised().resolved());
    painter.drawRoundedRect(box, VKRadius::small, VKRadius::small);
}

void CopyCard::enterEvent(QEnterEvent*) { VKMotion::lift(this, true); }
void CopyCard::leaveEvent(QEvent*) { VKMotion::lift(this, false); }

// The base class is not called because it would ignore the press; accepted here, the press also
// brings the matching release to this card.
void CopyCard::mousePressEvent(QMouseEvent*) { VKMotion::scale(this, 0.97); }

void CopyCard::mouseReleaseEvent(QMouseEvent*)
{
    // The size is restored first: once the action has run, the handler touches nothing of the
    // card.
    VKMotion::scale(this, 1);
    if (action_)
        action_();
}

void CopyCard::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) {
        if (action_)
            action_();
        // Returning here keeps the key accepted, so Return does not go on to the dialog around the
        // card and press its default button. Other keys pass to the base class and from there to
        // the parent.
        return;
    }
    QWidget::keyPressEvent(event);
}
