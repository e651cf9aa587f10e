/*
 * Shows a short text after a mark chosen by tone. Dot and loader share one row, and set() leaves
 * just one of them visible; a hidden widget takes no room in a layout, so the text moves up to the
 * mark. The constructor also ends in set().
 */
#include "design/VKStatusLine.h"

#include "design/VKLabel.h"
#include "design/VKOrbLoader.h"
#include "design/VKTintedView.h"
#include "core/L.h"

#include <QHBoxLayout>

VKStatusLine::VKStatusLine(const QString& text, VKTone tone, QWidget* parent)
    : QWidget(parent)
    , dot_(new VKTintedView(VK::text3(), 3.5))
    , spinner_(new VKOrbLoader(16, VKOrbLoader::Mode::spin))
    , label_(VKLabel(QString(), VKType::small(), VK::text2(), 2))
{
    // A side of 7 with the radius of 3.5 makes the dot a full circle.
    dot_->setFixedSize(7, 7);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(dot_, 0, Qt::AlignVCenter);
    row->addWidget(spinner_, 0, Qt::AlignVCenter);
    row->addWidget(label_, 1, Qt::AlignVCenter);
    set(text, tone);
}

void VKStatusLine::set(const QString& text, VKTone tone)
{
    tone_ = tone;
    label_->setText(L::digits(text));
    dot_->setVisible(tone != VKTone::info);
    spinner_->setVisible(tone == VKTone::info);
    dot_->setColor(VKTones::color(tone));
    // Assistive technology and the tooltip keep the caller's digits.
    setAccessibleName(text);
    setToolTip(text);
}
