#pragma once

#include "design/VKChip.h"

// One answer pill of the questions sheet: a chip with a title and an optional
// note, either an on/off choice of its own or one of a set of exclusive choices.
class ChoicePill : public VKChip {
    Q_OBJECT
public:
    ChoicePill(const QString& title, const QString& note, bool toggles, QWidget* parent = nullptr);

    bool toggles() const { return toggles_; }
    bool isSelected() const { return isOn(); }
    // Becoming selected pops the pill briefly (not when motion is reduced).
    void setSelected(bool selected);

protected:
    // A note reads softer than the title beside it, so the two read as one
    // answer ("Halden", then "the same") rather than two words side by side.
    void paintEvent(QPaintEvent* event) override;

private:
    bool toggles_;
    QString title_; // as shown: isolated when a note follows
    QString note_;
    bool readsRightToLeft_; // the order title and note read in
};
