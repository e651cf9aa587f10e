#pragma once

#include "planning/FolderVerdict.h"

#include <QSet>
#include <QWidget>
#include <functional>
#include <vector>

class Pill;
class QScrollArea;
class QVBoxLayout;
class SubfolderCard;
class VKText;

// The Inside tab: every folder found inside the open folder as a card,
// indented by its level, with a summary of what was mapped and a pill that
// ticks every folder worth a tidy. It keeps no model.
class InsideList : public QWidget {
    Q_OBJECT
public:
    explicit InsideList(QWidget* parent = nullptr);

    // `ticked` holds folder paths compared exactly as given.
    void show(const std::vector<FolderVerdict>& verdicts, const QSet<QString>& ticked);
    using QWidget::show;

    std::function<void(const QString& folder, bool ticked)> onToggle;
    std::function<void()> onSelectRecommended;

    // The indent of a card at `depth`: 16 points a level below the first, at most 80.
    static int indent(int depth);

    QList<SubfolderCard*> cards() const;
    VKText* summary() const { return summary_; }
    Pill* recommend() const { return recommend_; }

private:
    QVBoxLayout* column_;
    QScrollArea* scroll_;
    VKText* summary_;
    Pill* recommend_;
};
