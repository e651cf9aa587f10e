/*
 * Puts an overline-styled title in a row and, when a trailing widget is given, pushes that widget
 * to the far end with a stretch.
 */
#include "design/VKSectionHeader.h"

#include "design/VKLabel.h"

#include <QHBoxLayout>

VKSectionHeader::VKSectionHeader(const QString& title, QWidget* trailing, QWidget* parent)
    : QWidget(parent)
    , trailing_(trailing)
{
    VK::Drawing drawing(this);
    const VKType::Styled overline = VKType::overlineText(title, VK::text3().resolved());
    title_ = new VKText(overline.text, overline.font, VK::text3());
    // Assistive technology gets the title as passed in, not the text that overlineText returned.
    title_->setAccessibleName(title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(title_, 0, Qt::AlignVCenter);
    if (trailing) {
        row->addStretch(1);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
}
