#pragma once

#include <QList>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

class QLabel;
class RoundedPanel;
class VKText;

// Three numbered pills, "Check", "Decide" and "Zuro", joined by chevrons:
// where the tidy run of the open folder stands. While files wait for the
// person's say, the Decide pill carries their number and a click on it asks
// the owner to open them.
class StepStrip : public QWidget {
    Q_OBJECT
public:
    enum class State { done, now, next };

    explicit StepStrip(QWidget* parent = nullptr);

    // Exactly three states, one per step, and the number of files to decide.
    void set(const std::vector<State>& states, int deciding);

    std::function<void()> onDecide;

    // The step names in the interface language.
    static QStringList names();

    // What the strip shows now, for the owner's checks and for tests.
    const std::vector<State>& states() const { return states_; }
    int deciding() const { return deciding_; }
    QLabel* badge(int step) const { return badges_.at(step); }
    QLabel* check(int step) const { return checks_.at(step); }
    VKText* label(int step) const { return labels_.at(step); }
    RoundedPanel* dot(int step) const { return dots_.at(step); }
    RoundedPanel* pill(int step) const { return pills_.at(step); }
    // How many times a step was popped in (states changed while on screen).
    int popIns() const { return popIns_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void decidePressed();
    void paintSteps();

    QList<QLabel*> badges_;
    QList<QLabel*> checks_;
    QList<VKText*> labels_;
    QList<RoundedPanel*> dots_;
    QList<RoundedPanel*> pills_;
    std::vector<State> states_;
    int deciding_ = 0;
    qreal paintedRatio_ = 0; // the screen density the pills' symbols were drawn for
    int popIns_ = 0;
};
