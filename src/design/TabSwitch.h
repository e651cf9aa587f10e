/*
 * Holds a segmented switch's state by segment index, apart from the control that shows it, so that
 * setLabel() can replace the control and keep the titles, selection and tips.
 */
#pragma once

#include "design/VKSegmented.h"
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <optional>

// A segmented switch with tooltips, disabled segments and a triggered() signal
// sent when the user picks a segment.
class TabSwitch : public QWidget {
    Q_OBJECT
public:
    TabSwitch(const QStringList& titles, const std::optional<QStringList>& symbols = std::nullopt, int selected = 0,
        QWidget* parent = nullptr);

    int selectedSegment() const { return selectedSegment_; }
    void setSelectedSegment(int index);
    void setLabel(const QString& text, int segment);
    void setToolTip(const QString& text, int segment);
    void setEnabled(bool enabled, int segment);
    // Do not keep this pointer across setLabel(), which deletes the control when the title
    // changes.
    VKSegmented* control() const { return control_; }
    QList<VKSegmentButton*> segmentButtons() const;

Q_SIGNALS:
    void triggered();

private:
    void mount();
    void applyTips();

    QStringList titles_;
    std::optional<QStringList> symbols_;
    VKSegmented* control_ = nullptr;
    // Explicit tips only; a segment missing here falls back to its title.
    QMap<int, QString> tips_;
    int selectedSegment_;
    QSet<int> disabled_;
};
