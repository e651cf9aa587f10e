#pragma once

#include "planning/HomeFolders.h"

#include <QAbstractButton>
#include <functional>

class ProgressLine;
class TickView;
class VKOrbLoader;
class VKText;
struct FolderSurvey;

// The "look after this folder" row of the home screen: a tick, the folder's
// icon and name, a detail line (the survey, "Scanning…", …), a thin mess bar,
// a working spinner, the file count, and a remove mark or a chevron. Clicking
// the row opens the folder; the tick and the remove mark report on their own.
class FolderRow : public QAbstractButton {
    Q_OBJECT
public:
    FolderRow(const MainFolder& folder, bool chosen, bool removable, QWidget* parent = nullptr);

    const MainFolder& folder() const { return folder_; }
    bool isChosen() const { return chosen_; }
    void setChosen(bool chosen) { chosen_ = chosen; }
    std::function<void(bool)> onTick;
    std::function<void()> onRemove;

    void show(const FolderSurvey& survey);
    void scanning();
    void unavailable();

    void tickPressed();
    void removePressed();

    QString detailText() const;
    QString countText() const;
    double barValue() const;
    bool barShown() const;
    bool isWorking() const;
    double rowAlpha() const;
    QAbstractButton* tickButton() const { return tickHolder_; }
    QAbstractButton* removeButton() const { return remove_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void nextCheckState() override {}

private:
    void paintChosen();

    MainFolder folder_;
    bool chosen_;
    QAbstractButton* tickHolder_ = nullptr;
    TickView* tick_ = nullptr;
    VKText* detail_ = nullptr;
    VKText* count_ = nullptr;
    ProgressLine* bar_ = nullptr;
    VKOrbLoader* working_ = nullptr;
    QAbstractButton* remove_ = nullptr;
    bool hovered_ = false;
};
