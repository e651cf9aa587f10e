#pragma once

#include "sheets/QuestionCard.h"
#include "sheets/QuestionRun.h"

#include <QDialog>
#include <functional>
#include <vector>

class ChoicePill;
class GlassButton;
class QHBoxLayout;
class QEasingCurve;
class QLineEdit;
class QuestionStage;
class Thumbnails;
class QVBoxLayout;
class VKButton;
class VKText;

// The sheet that asks a finished plan's questions one at a time and applies
// each answer to its own copy of the plan. The answered plan is handed back
// once, through `onDone`, when the last question is answered, on Skip all, or
// when the sheet is closed.
class QuestionsSheet : public QDialog {
    Q_OBJECT
public:
    using Done = std::function<void(const VizeVuzi&)>;

    // Questions draw on and answers teach `remembered`, which must outlive the sheet.
    QuestionsSheet(VizeVuzi plan, std::vector<DariVado> items, QStringList folders, bool foldersCanMerge,
                   Remembered& remembered, Done onDone, QWidget* parent = nullptr);

    // Opens a sheet window-modal over `parent`'s window. The sheet deletes itself once closed.
    static QuestionsSheet* open(QWidget* parent, VizeVuzi plan, std::vector<DariVado> items, QStringList folders,
                                bool foldersCanMerge, Remembered& remembered, Done onDone);
    // Whether questions are asked in this run: yes unless the launch said
    // otherwise (a demo run asks only when its switches ask for them).
    static bool asks();
    static void setAsks(bool asks);
    static bool hasQuestions(const VizeVuzi& plan, const std::vector<DariVado>& items, const QStringList& folders,
                             bool foldersCanMerge, const Remembered& remembered);
    static constexpr int width = 640;

    // Where the scene's file cards get their pictures (the window's own cache).
    void setThumbnails(Thumbnails* thumbnails);
    // Yes to every question in turn, at most 60 (demo runs).
    void answerAll();

    const VizeVuzi& plan() const { return run_.plan(); }
    const std::optional<SmartQuestions::Step>& step() const { return run_.step(); }
    bool isFinished() const { return finished_; }
    // A fade between two questions is under way; answers wait for the next question.
    bool isChanging() const { return changing_; }
    QString heading() const;
    QString detail() const;
    QString note() const;
    const std::vector<ChoicePill*>& pills() const { return pills_; }
    GlassButton* yesButton() const { return yes_; }
    GlassButton* noButton() const { return no_; }
    VKButton* skipAllButton() const { return skipAll_; }
    QLineEdit* nameField() const { return otherName_; }
    QuestionStage* stage() const { return stage_; }
    int dotCount() const;
    // The space between the lowest shown words or pills and the row of buttons.
    int gapAboveButtons() const;

public Q_SLOTS:
    void yesPressed();
    void noPressed();
    void skipAll();
    void pillPressed(ChoicePill* pill);

protected:
    void reject() override { skipAll(); }
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
    void next();
    void show(const SmartQuestions::Step& step);
    void transition();
    void fade(QWidget* view, qreal from, qreal to, qint64 ms, const QEasingCurve& pace, std::function<void()> done);
    void placePill(ChoicePill* pill);
    void fillDots();
    void fitHeight();
    void finish();

    QuestionRun run_;
    Done onDone_;
    QuestionStage* stage_ = nullptr;
    QHBoxLayout* dots_ = nullptr;
    VKText* heading_ = nullptr;
    VKText* detail_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* pillRows_ = nullptr;
    QWidget* pillBox_ = nullptr;
    QLineEdit* otherName_ = nullptr;
    VKText* note_ = nullptr;
    GlassButton* no_ = nullptr;
    GlassButton* yes_ = nullptr;
    VKButton* skipAll_ = nullptr;
    QHBoxLayout* buttonRow_ = nullptr;
    QWidget* words_ = nullptr; // heading, detail and content: what fades between questions
    std::vector<ChoicePill*> pills_;
    std::vector<QuestionPill> pillModel_;
    bool finished_ = false;
    bool changing_ = false;
    bool instant_ = false;
    int fadeGeneration_ = 0;
};
