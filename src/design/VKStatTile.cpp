/*
 * Stacks a figure over a caption row and can later animate the figure to a new number. The
 * constructor takes finished text, while set() takes a number and a function that turns it into
 * text. Both show the figure through L::digits, but build the accessible name from the text
 * without that step.
 */
#include "design/VKStatTile.h"

#include "design/VKLabel.h"
#include "design/VKMotion.h"
#include "core/L.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

VKStatTile::VKStatTile(const QString& value, const QString& caption, const std::optional<QString>& symbol, VKTone tone,
    QWidget* parent)
    : VKCard(10, parent)
    , value_(new VKText(L::digits(value), VKType::number(22, QFont::DemiBold), tone == VKTone::neutral ? VK::text() : VKTones::ink(tone)))
    , caption_(VKLabel(caption, VKType::label(), VK::text2(), 2))
{
    auto* captionRow = new QHBoxLayout;
    captionRow->setSpacing(5);
    if (symbol) {
        auto* icon = new QLabel;
        VK::Drawing drawing(this);
        const auto image = VKSymbol::image(*symbol, 12, QFont::DemiBold);
        const QColor tint = tone == VKTone::neutral ? VK::text3().resolved() : VKTones::color(tone).resolved();
        icon->setPixmap(image ? image->pixmap(tint, devicePixelRatioF()) : QPixmap());
        icon->setObjectName(QStringLiteral("vk.statSymbol"));
        captionRow->addWidget(icon, 0, Qt::AlignVCenter);
    }
    captionRow->addWidget(caption_, 1, Qt::AlignVCenter);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(2);
    column->addWidget(value_);
    column->addLayout(captionRow);
    setAccessibleName(value + u' ' + caption);
}

void VKStatTile::set(double value, std::function<QString(double)> format)
{
    // Calling an empty std::function throws, so without a format the old figure and name stay.
    if (!format)
        return;
    setAccessibleName(format(value) + u' ' + caption_->text());
    // The format is captured by value because it is needed for the steps of the count after set()
    // has returned.
    VKMotion::countUp(value_, value, [format](double v) { return L::digits(format(v)); }, 0.7);
}
