#pragma once

#include "run/TidyRun.h"
#include "mainwindow/MainWindow.h"
#include "planning/HomeFolders.h"
#include "views/CentreView.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <functional>
#include <optional>

class QDialog;
class TourOverlay;

// The main window as the scripted runs drive it: the few operations a person's
// clicks would cause, and one report of the moments a run waits for (the plan
// shown, a sort finished, an undo finished). Everything a run does to the
// window goes through here.
class ScriptedWindow : public QObject {
    Q_OBJECT
public:
    using Phase = TidyRun::Phase;

    explicit ScriptedWindow(MainWindow& window);

    MainWindow& window() { return *window_; }
    // The number an outside capture tool finds the window by.
    quint64 windowNumber() const;
    // The window's inner size, centred on its screen.
    void sizeAndCentre(QSize size);
    void setViewMode(ViewMode mode);

    void open(const QString& folder);
    std::optional<QString> folder() const;
    Phase phase() const;

    // Called with `ready` once per opened folder when its plan is shown, with
    // `sorted` when a sort finished and with `undoing` when an undo finished
    // (the window is back at ready by then). Setting it replaces the last one.
    std::function<void(Phase)> onPhase;
    // Called after copies were moved into the Duplicates folder.
    std::function<void()> onDuplicatesMoved;

    // The sheet attached to the window, if one is open.
    QDialog* attachedSheet() const;
    // Closes the attached sheet without an answer.
    void endSheet();

    void showSideTab(int index);
    void answerQuestions();
    // Unticks every file of the plan that passes the test: it stays where it is.
    void leave(const std::function<bool(const DariVado&)>& test);
    QString describePlan() const { return window_->describePlan(); }
    void showcaseGraph();
    void fitGraph();
    void sortPressed();
    void undoPressed();
    void duplicatesPressed();
    void confirmDuplicates();
    void checkFirstFew();
    void showPeople();
    // Asks before undoing, as a link to undo does.
    void confirmUndo();
    void openDemo();

    // ---- Home screen ------------------------------------------------------
    // Shows these folders instead of the person's, all ticked, nothing stored.
    void showMadeUpFolders(std::vector<MainFolder> folders);
    // The first-run folder choice as a preview over the folders shown.
    void setPreviewSetup(bool on);
    void rebuildHome();
    void scanFolders();

    // ---- Tours and side windows -------------------------------------------
    void startTour();
    void closeTour();
    void showGuide();
    // The tour over the window now, if one is running.
    TourOverlay* tour() const;
    void reviewTrash();
    void showActivity();
    void hideActivity();
    // The program's one activity window, none before it was first shown.
    QWidget* activityWindow() const;
    void showToast(const QString& text, const QString& symbol);

private:
    void report(Phase phase);

    QPointer<MainWindow> window_;
    quint64 readyGeneration_ = 0;
    bool readyReported_ = false;
    bool activityShown_ = false;
};
