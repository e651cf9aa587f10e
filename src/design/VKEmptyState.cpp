/*
 * Stacks a tinted symbol tile, a title, a message and an optional button in one centred column.
 * The constructor builds the whole block, and the icon is tinted again through VK::follow(). After
 * that only resizeEvent() changes the layout, by giving both labels a new wrapping width.
 */
#include "design/VKEmptyState.h"

#include "design/VKButton.h"
#include "design/VKLabel.h"
#include "design/VKTintedView.h"
#include "design/VKType.h"

#include <QLabel>
#include <QVBoxLayout>

VKEmptyState::VKEmptyState(const QString& symbol, const QString& title, const QString& message, VKButton* action,
    QWidget* parent)
    : QWidget(parent)
    , heading_(VKLabel(title, VKType::heading(), VK::text(), 0, maxWidth))
    , body_(VKLabel(message, VKType::body(), VK::text2(), 0, maxWidth))
    , tile_(new VKTintedView(VK::hover(), 12))
{
    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);
    column->setContentsMargins(0, 0, 0, 0);
    column->setAlignment(Qt::AlignCenter);

    tile_->setFixedSize(44, 44);
    auto* tileLayout = new QVBoxLayout(tile_);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(tile_);
    icon->setAlignment(Qt::AlignCenter);
    // The image is fetched once and captured by value, so an appearance change only tints it
    // again; with no image the icon shows an empty pixmap.
    const auto image = VKSymbol::image(symbol, 20);
    auto paintIcon = [icon, image] {
        VK::Drawing drawing(icon);
        icon->setPixmap(image ? image->pixmap(VK::text2(), icon->devicePixelRatioF()) : QPixmap());
    };
    paintIcon();
    VK::follow(icon, paintIcon);
    tileLayout->addWidget(icon, 0, Qt::AlignCenter);

    for (VKText* label : {heading_, body_}) {
        label->setAlignment(Qt::AlignHCenter);
        label->setMaximumWidth(int(maxWidth));
    }
    column->addWidget(tile_, 0, Qt::AlignHCenter);
    // The layout adds its own spacing of 10 around this gap, so 4 more makes 14 below the tile;
    // the button's gap is likewise 10 + 6 = 16.
    column->addSpacing(14 - column->spacing());
    column->addWidget(heading_, 0, Qt::AlignHCenter);
    column->addWidget(body_, 0, Qt::AlignHCenter);
    if (action) {
        column->addSpacing(16 - column->spacing());
        column->addWidget(action, 0, Qt::AlignHCenter);
    }
}

void VKEmptyState::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The labels wrap at the narrower of the view and the block's widest.
    const qreal w = std::min<qreal>(width(), maxWidth);
    for (VKText* label : {heading_, body_}) {
        // Setting the width asks for a new layout, so a zero width or a change of half a unit or
        // less is skipped. At 500 wide w is 300, which the labels already start with; at 240 both
        // switch to 240.
        if (w > 0 && std::abs(w - label->preferredWidth().value_or(0)) > 0.5) {
            label->setPreferredWidth(w);
            label->setMaximumWidth(int(w));
        }
    }
}
