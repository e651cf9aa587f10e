/*
 * Builds a heading, an optional help line and a card whose layout holds the setting rows. Rows
 * given to the constructor and rows added later both go through add, so the dividers come out the
 * same either way.
 */
#include "design/VKSettingsSection.h"

#include "design/VKCard.h"
#include "design/VKDivider.h"
#include "design/VKLabel.h"
#include "design/VKSettingRow.h"

#include <QVBoxLayout>

VKSettingsSection::VKSettingsSection(const QString& title, const std::optional<QString>& help,
    const QList<VKSettingRow*>& rows, QWidget* parent)
    : QWidget(parent)
    , card_(new VKCard(10))
    , rows_(new QVBoxLayout(card_))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    VK::Drawing drawing(this);
    const VKType::Styled overline = VKType::overlineText(title, VK::text3().resolved());
    auto* heading = new VKText(overline.text, overline.font, VK::text3());
    column->addWidget(heading);
    if (help)
        column->addWidget(VKLabel(*help, VKType::small(), VK::text2()));
    column->addSpacing(2); // 8 after the labels in all
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    column->addWidget(card_);
    for (VKSettingRow* row : rows)
        add(row);
    setAccessibleName(title);
}

void VKSettingsSection::add(VKSettingRow* row)
{
    // The divider goes in front of each row except the first, so none is left before the first row
    // or after the last.
    if (rows_->count() > 0)
        rows_->addWidget(new VKDivider);
    // The layout belongs to the card, so the row becomes the card's child and is deleted with it.
    rows_->addWidget(row);
}

int VKSettingsSection::rowCount() const
{
    int count = 0;
    // Three rows make five layout items; the two dividers fail the cast and are skipped.
    for (int i = 0; i < rows_->count(); ++i)
        if (qobject_cast<VKSettingRow*>(rows_->itemAt(i)->widget()))
            ++count;
    return count;
}
