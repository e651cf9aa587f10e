#pragma once

#include "planning/TidyScore.h"

#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QVBoxLayout;
class VKButton;
class VKScoreRing;

// The tidy-score panel: a large ring with the band words, one sentence about the
// folder and up to six findings, each a card with what it costs and a button
// that hands the finding's action to the owner.
class ScorePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxFindings = 6;

    explicit ScorePanel(QWidget* parent = nullptr);

    // Replaces whatever was shown.
    void show(int score, const std::vector<TidyScore::Finding>& findings, const QString& folderName);

    std::function<void(const TidyScore::Action&)> onAction;

    VKScoreRing* ring() const { return ring_; }
    QString heading() const;
    QString words() const;
    // The cards shown, in order.
    QList<QWidget*> cards() const;
    // The parts of one card, for whoever inspects the panel.
    static QLabel* titleOf(QWidget* card);
    static QLabel* costOf(QWidget* card);
    static VKButton* buttonOf(QWidget* card);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* card(const TidyScore::Finding& finding, int index);
    void pressed(int index);

    VKScoreRing* ring_;
    QLabel* heading_;
    QLabel* words_;
    QVBoxLayout* list_;
    std::vector<TidyScore::Action> actions_;
    int shownRun_ = 0; // a later show() cancels the entrances of earlier cards
};
