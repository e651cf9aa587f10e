/*
 * Lays out one setting as a column of labels and a control beside it, and builds checkboxes to use
 * as such controls. A box from toggle has no parent: adding it to a row gives it one, and until
 * then the caller owns it.
 */
#include "design/VKSettingRow.h"

#include "design/StockPalette.h"
#include "design/VKLabel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

VKSettingRow::VKSettingRow(const QString& title, const std::optional<QString>& detail, QWidget* control, QWidget* parent)
    : QWidget(parent)
    , titleLabel_(VKLabel(title, VKType::body(), VK::text()))
    , control_(control)
{
    auto* labels = new QVBoxLayout;
    labels->setSpacing(2);
    labels->addWidget(titleLabel_);
    if (detail) {
        detailLabel_ = VKLabel(*detail, VKType::small(), VK::text2());
        labels->addWidget(detailLabel_);
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(16);
    row->addLayout(labels, 1);
    if (control) {
        // Fixed horizontally, so spare width goes to the labels; the control's own vertical policy
        // is kept.
        control->setSizePolicy(QSizePolicy::Fixed, control->sizePolicy().verticalPolicy());
        // A name the control already has wins over the row's title.
        if (control->accessibleName().isEmpty())
            control->setAccessibleName(title);
        row->addWidget(control, 0, Qt::AlignVCenter);
    }
    setMinimumHeight(44);
}

QCheckBox* VKSettingRow::toggle(bool on, const QString& label, std::function<void(bool)> changed)
{
    auto* box = new QCheckBox;
    StockPalette::follow(box);
    box->setChecked(on);
    box->setAccessibleName(label);
    box->setToolTip(label);
    // Connected after setChecked, so the initial state is not reported as a change.
    if (changed)
        QObject::connect(box, &QCheckBox::toggled, box, [changed = std::move(changed)](bool value) { changed(value); });
    return box;
}
