/*
 * Wraps a VKSegmented that is deleted and built again when a title changes, so titles, symbols,
 * selection and tips are kept here and handed to each new control. A pick arrives through the
 * control's onChange, which records the index before triggered() goes out, so a slot already reads
 * the new selectedSegment().
 */
#include "design/TabSwitch.h"

#include <QHBoxLayout>
#include <cmath>

TabSwitch::TabSwitch(const QStringList& titles, const std::optional<QStringList>& symbols, int selected, QWidget* parent)
    : QWidget(parent)
    , titles_(titles)
    , symbols_(symbols)
    , selectedSegment_(selected)
{
    mount();
}

QList<VKSegmentButton*> TabSwitch::segmentButtons() const { return control_ ? control_->buttons() : QList<VKSegmentButton*>(); }

void TabSwitch::mount()
{
    control_ = new VKSegmented(titles_, symbols_, selectedSegment_, this);
    control_->onChange = [this](int index) {
        setSelectedSegment(index);
        Q_EMIT triggered();
    };
    // The layout outlives the control: the first mount makes it, and a later one from setLabel()
    // only adds the new control to it.
    if (!layout()) {
        auto* fill = new QHBoxLayout(this);
        fill->setContentsMargins(0, 0, 0, 0);
    }
    layout()->addWidget(control_);
    setFixedHeight(control_->height());
    applyTips();
}

void TabSwitch::setSelectedSegment(int index)
{
    selectedSegment_ = index;
    // This also runs from the control's own onChange, so the control is told only when it shows
    // another segment.
    if (control_->selected() != index)
        control_->select(index, true);
}

void TabSwitch::setLabel(const QString& text, int segment)
{
    if (segment < 0 || segment >= titles_.size() || titles_[segment] == text)
        return;
    titles_[segment] = text;
    delete control_;
    mount();
}

void TabSwitch::setToolTip(const QString& text, int segment)
{
    tips_[segment] = text;
    applyTips();
}

void TabSwitch::setEnabled(bool enabled, int segment)
{
    if (enabled)
        disabled_.remove(segment);
    else
        disabled_.insert(segment);
    for (VKSegmentButton* button : segmentButtons())
        button->setEnabled(!disabled_.contains(button->tag()));
}

void TabSwitch::applyTips()
{
    for (VKSegmentButton* button : segmentButtons()) {
        const int i = button->tag();
        QString tip;
        // An explicit tip wins even when it is empty; without one the title serves, so a segment
        // titled "Day" gets the tip "Day".
        if (tips_.contains(i))
            tip = tips_.value(i);
        else if (i < titles_.size() && !titles_[i].isEmpty())
            tip = titles_[i];
        button->setToolTip(tip);
        // Icon-only segments are named by their tip.
        if (i < titles_.size() && titles_[i].isEmpty() && !tip.isEmpty())
            button->setAccessibleName(tip);
    }
}
