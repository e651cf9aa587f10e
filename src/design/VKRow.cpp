/*
 * Lays out a list row and the app header, and keeps the row's look in step with its state. Hover
 * comes from VKPressable and selection from setSelected(); both end in paint(), which works out
 * the fill and text colours and asks for a repaint. paintEvent() then draws only the rounded
 * background, passed through presentedFill() so that a running hover fade shows, and the child
 * labels draw themselves above it.
 */
#include "design/VKRow.h"
#include "design/VarnokOrb.h"

#include "design/VKLabel.h"
#include "design/VKLayer.h"
#include "design/VKMotion.h"
#include "design/VKType.h"
#include "core/L.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
// Must be the same text as the key in VKPressable.cpp, or setSelected() would not reach the fade
// that enterEvent() started.
const QString rowHoverKey = QStringLiteral("vk.hoverFill");
}

// The feel {1.0, true, true} means no shrinking, a fading hover, and a hover look even when
// disabled. paint() touches the labels and the symbol, so the direct call comes last, when they
// are all set up.
VKRow::VKRow(const std::optional<QString>& symbol, const QString& title, const std::optional<QString>& detail,
    const std::optional<QString>& trailing, const std::optional<QPixmap>& image, QWidget* parent)
    : VKPressable({1.0, true, true}, parent)
    , symbol_(symbol)
    , image_(image)
    , symbolView_(new QLabel(this))
    , titleLabel_(new VKText(title, VKType::body(), VK::text(), this))
    , detailLabel_(new VKText(detail.value_or(QString()), VKType::small(), VK::text3(), this))
    , trailingLabel_(new VKText(L::digits(trailing.value_or(QString())), VKType::number(11, QFont::Medium), VK::text3(), this))
{
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        VKMotion::press(this);
        if (onClick)
            onClick();
    });
    // An image wins over a symbol.
    side_ = image ? 22 : 18;
    // paint() uses the symbol's picture without a check, so a name that has none is dropped here.
    if (!image && symbol && !VKSymbol::image(*symbol))
        symbol_.reset();
    symbolView_->setFixedSize(side_, side_);
    symbolView_->setAlignment(Qt::AlignCenter);

    for (VKText* label : {titleLabel_, detailLabel_}) {
        label->setWordWrap(true);
        label->setMaximumLines(2);
        // Room for two lines, rounded up: a line spacing of 17.3 gives 34.6, so 35.
        label->setMaximumHeight(int(std::ceil(QFontMetricsF(label->font()).lineSpacing() * 2)));
        // Ignoring the width hint keeps a long title from widening the row; it has to wrap within
        // the column instead.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    // A detail that is present but empty still shows its line and gets the taller row below.
    detailLabel_->setVisible(detail.has_value());
    trailingLabel_->setVisible(trailing.has_value());

    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(titleLabel_);
    column->addWidget(detailLabel_);

    auto* row = new QHBoxLayout(this);
    row->setSpacing(10);
    row->setContentsMargins(8, 6, 10, 6);
    row->addWidget(symbolView_, 0, Qt::AlignVCenter);
    row->addLayout(column, 1);
    row->addWidget(trailingLabel_, 0, Qt::AlignVCenter);
    setMinimumHeight(detail ? 44 : 32);

    setAccessibleName(detail ? title + QStringLiteral(", ") + *detail : title);
    VK::follow(this, [this] { paint(); });
    paint();
}

void VKRow::setSelected(bool selected)
{
    selected_ = selected;
    if (VKLayer* layer = VKLayer::existing(this))
        layer->remove(rowHoverKey); // the selected look shows at once
    paint();
}

QColor VKRow::titleColor() const { return titleLabel_->resolvedColor(); }

void VKRow::paint()
{
    VK::Drawing drawing(this);
    // Selection wins over hover, so pointing at a selected row leaves its fill as it is.
    fill_ = selected_ ? VK::accentSoft().resolved() : isHovering() ? VK::hover().resolved() : QColor(Qt::transparent);
    titleLabel_->setColor(selected_ ? VK::accentText() : VK::text());
    const QColor tint = selected_ ? VK::accentText() : VK::text2();
    if (image_)
        symbolView_->setPixmap(image_->scaled(side_ * devicePixelRatioF(), side_ * devicePixelRatioF(),
            Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else if (symbol_)
        symbolView_->setPixmap(VKSymbol::image(*symbol_)->pixmap(tint, devicePixelRatioF()));
    update();
}

void VKRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(path, presentedFill(fill_));
}





VKAppHeader::VKAppHeader(const QString& name, const std::optional<QIcon>& icon, qreal size, QWidget* parent)
    : QWidget(parent)
    , iconView_(new QLabel(this))
{
    auto* row = new QHBoxLayout(this);
    row->setSpacing(8);
    row->setContentsMargins(0, 0, 0, 0);
    const QIcon shown = icon ? *icon : VarnokOrb::applicationIcon();
    const int side = int(size);
    iconView_->setFixedSize(side, side);
    // Asked for at the widget's pixel ratio, so the icon stays sharp on scaled displays.
    iconView_->setPixmap(shown.pixmap(QSize(side, side), devicePixelRatioF()));
    iconView_->setAccessibleName(QString());
    auto* label = new VKText(name, VKType::bodyStrong(), VK::text(), this);
    row->addWidget(iconView_, 0, Qt::AlignVCenter);
    row->addWidget(label, 0, Qt::AlignVCenter);
    // Takes the spare width, so the icon and the name stay together at the start of the header.
    row->addStretch(1);
    setAccessibleName(name);
}
