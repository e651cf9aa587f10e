/*
 * Shows a sidebar entry as a rounded fill behind an icon and a title, and runs a callback when
 * clicked. paint() works out the fill, text colour, font and icon from the selection and hover
 * state, and paintEvent draws only the stored fill, passed through presentedFill. A change of
 * state therefore needs a call to paint(), as setSelected and the VK::follow callback make, and
 * not just update().
 */
#include "design/VKSettingsSidebarItem.h"

#include "design/VK.h"
#include "design/VKType.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

VKSettingsSidebarItem::VKSettingsSidebarItem(const QString& title, const QString& symbol,
    std::function<void()> pressed, QWidget* parent)
    : VKPressable({1.0, true, false}, parent)
    , symbol_(symbol)
    , icon_(new QLabel(this))
    , label_(new QLabel(title, this))
{
    // paintEvent does not draw the button's own text; the visible title is label_.
    setText(title);
    setAccessibleName(title);
    setToolTip(title);
    setFixedHeight(32);
    setFocusPolicy(Qt::StrongFocus);
    // Markup characters in a title are shown literally instead of being read as rich text.
    label_->setTextFormat(Qt::PlainText);
    // Inside a button a label would paint with ButtonText, not the colour set below.
    label_->setForegroundRole(QPalette::WindowText);
    icon_->setFixedSize(18, 18);
    icon_->setAlignment(Qt::AlignCenter);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(8);
    row->addWidget(icon_);
    row->addWidget(label_, 1);
    connect(this, &QAbstractButton::clicked, this, [pressed = std::move(pressed)] {
        if (pressed)
            pressed();
    });
    VK::follow(this, [this] { paint(); });
    paint();
}

void VKSettingsSidebarItem::setSelected(bool selected)
{
    selected_ = selected;
    // Has to come first, because setChecked does nothing on a button that is not checkable.
    setCheckable(true);
    setChecked(selected); // assistive technology hears the selection
    paint();
}

void VKSettingsSidebarItem::paint()
{
    VK::Drawing drawing(this);
    // Selection is tested before hover, so the selected item keeps its fill under the pointer.
    fill_ = selected_ ? VK::accentSoft().resolved() : isHovering() ? VK::hover().resolved() : QColor(Qt::transparent);
    const QColor ink = selected_ ? VK::accentText().resolved() : VK::text().resolved();
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, ink);
    label_->setPalette(palette);
    label_->setFont(selected_ ? VKType::bodyStrong() : VKType::body());
    const auto image = VKSymbol::image(symbol_, 15, QFont::Medium);
    // A symbol without an image clears the pixmap, but the icon keeps its fixed 18 by 18 space, so
    // titles stay aligned between items.
    icon_->setPixmap(image ? image->pixmap(selected_ ? VK::accentText().resolved() : VK::text2().resolved(),
                                 devicePixelRatioF())
                           : QPixmap());
    update();
}

void VKSettingsSidebarItem::keyPressEvent(QKeyEvent* event)
{
    // Space already clicks a button; Return presses the item as well.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // click() emits the same clicked signal as the mouse, so the callback runs in the same
        // way. The return keeps the base class from handling the key as well.
        click();
        return;
    }
    VKPressable::keyPressEvent(event);
}

QSize VKSettingsSidebarItem::sizeHint() const { return {200, 32}; }

void VKSettingsSidebarItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 10, 10);
    p.fillPath(path, presentedFill(fill_));
}
