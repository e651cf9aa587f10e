/*
 * Passes scripted commands on to one main window, its run, its home screen, its tours and its side
 * windows, and reports progress back through two callbacks. The constructor wires the run's
 * signals to report(), which hands a phase to onPhase; moved copies go to onDuplicatesMoved.
 * Targets that may be absent, such as the attached sheet, the home screen or the tours, are tested
 * first, and the command then does nothing. Commands that go straight to the window dereference
 * window_ and need it alive.
 */
#include "demo/ScriptedWindow.h"

#include "mainwindow/MainWindow.h"
#include "mainwindow/SideWindows.h"
#include "mainwindow/Tours.h"
#include "panels/ActivityWindow.h"
#include "panels/HomeScreen.h"
#include "panels/Toast.h"
#include "panels/TourOverlay.h"
#include "run/WorkPools.h"
#include "views/FolderMap.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

// The window is this object's parent, so it deletes this object with itself at the latest.
ScriptedWindow::ScriptedWindow(MainWindow& window)
    : QObject(&window)
    , window_(&window)
{
    TidyRun& run = window.run();
    // The plan of each opening is reported once, however often it is shown again.
    connect(&run, &TidyRun::planReady, this, [this] {
        // A planReady for a generation already reported is dropped: after 4 was reported, another
        // 4 is ignored and 5 goes through. The separate flag is needed because readyGeneration_
        // starts at 0 and could not tell a first generation 0 from a repeat.
        const quint64 generation = window_->run().generation();
        if (readyReported_ && generation == readyGeneration_)
            return;
        readyReported_ = true;
        readyGeneration_ = generation;
        report(Phase::ready);
    });
    connect(&run, &TidyRun::sortFinished, this, [this] { report(Phase::sorted); });
    // Only the window's own batch coming back counts: putting back another
    // batch opens the folder afresh instead.
    connect(&run, &TidyRun::undoFinished, this, [this](const TidyRun::UndoResult& result) {
        if (result.ours)
            report(Phase::undoing);
    });
    // The window tells of moved copies once its own views show them.
    window.onDuplicatesMoved = [this] {
        // Looked up when the copies move, not when this is wired, so the callback can be set after
        // construction.
        if (onDuplicatesMoved)
            onDuplicatesMoved();
    };
}

void ScriptedWindow::report(Phase phase)
{
    // Calling an empty std::function throws, hence the test. A phase that arrives while nobody
    // listens is dropped, not kept for a later listener.
    if (onPhase)
        onPhase(phase);
}

quint64 ScriptedWindow::windowNumber() const { return window_ ? quint64(window_->winId()) : 0; }

void ScriptedWindow::sizeAndCentre(QSize size)
{
    window_->resize(size);
    if (const QScreen* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen()) {
        // The frame is centred, not the inner size, because move() places a window by its frame. A
        // frame of 1440 by 930 in a free area of 1920 by 1040 at 0,0 lands at 240,55.
        QRect frame = window_->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window_->move(frame.topLeft());
    }
}

void ScriptedWindow::setViewMode(ViewMode mode) { window_->setViewMode(mode); }

void ScriptedWindow::open(const QString& folder) { window_->open(folder); }

std::optional<QString> ScriptedWindow::folder() const { return window_->run().folder(); }

ScriptedWindow::Phase ScriptedWindow::phase() const { return window_->run().phase(); }

QDialog* ScriptedWindow::attachedSheet() const { return window_->attachedSheet(); }

void ScriptedWindow::endSheet()
{
    if (QDialog* sheet = attachedSheet())
        sheet->reject();
}

void ScriptedWindow::showSideTab(int index) { window_->showSideTab(index); }

// Yes to every question, through the open questions sheet as a person would press it.
void ScriptedWindow::answerQuestions() { window_->answerQuestions(); }

void ScriptedWindow::leave(const std::function<bool(const DariVado&)>& test)
{
    TidyRun& run = window_->run();
    // Works on a copy of the plan and hands it back whole through show(). Ids are only added, so
    // files already unticked stay unticked.
    VizeVuzi plan = run.plan();
    for (const DariVado& file : run.items())
        if (test(file))
            plan.unticked.insert(file.id);
    run.show(std::move(plan));
}

void ScriptedWindow::showcaseGraph()
{
    // The cast gives null when the graph view is not a FolderMap, and nothing happens then. The
    // view mode is not changed here.
    if (auto* map = dynamic_cast<FolderMap*>(&window_->centreView(ViewMode::graph)))
        map->showcase();
}

void ScriptedWindow::fitGraph()
{
    if (auto* map = dynamic_cast<FolderMap*>(&window_->centreView(ViewMode::graph)))
        map->fit();
}

// The window's own buttons: the run goes through the same checks, sheets and
// flights a person's presses would.
void ScriptedWindow::sortPressed() { window_->sortPressed(); }

void ScriptedWindow::undoPressed() { window_->undoPressed(); }

void ScriptedWindow::duplicatesPressed() { window_->duplicatesPressed(); }

// Presses Move in the open duplicates sheet; without one it does nothing.
void ScriptedWindow::confirmDuplicates() { window_->confirmDuplicates(); }

void ScriptedWindow::checkFirstFew() { window_->checkFirstFew(); }

void ScriptedWindow::showPeople() { window_->showPeople(); }

void ScriptedWindow::confirmUndo() { window_->confirmUndo(); }

void ScriptedWindow::openDemo() { window_->openDemo(); }

void ScriptedWindow::showMadeUpFolders(std::vector<MainFolder> folders)
{
    if (HomeScreen* home = window_->homeScreen())
        home->showMadeUpFolders(std::move(folders));
}

// The switch belongs to the MainFolder class, not to this window, and nothing here redraws the
// home screen; rebuildHome() is a call of its own.
void ScriptedWindow::setPreviewSetup(bool on) { MainFolder::setPreviewSetup(on); }

void ScriptedWindow::rebuildHome()
{
    if (HomeScreen* home = window_->homeScreen())
        home->rebuildHome();
}

void ScriptedWindow::scanFolders()
{
    if (HomeScreen* home = window_->homeScreen())
        home->scanFolders();
}

void ScriptedWindow::startTour()
{
    if (Tours* tours = window_->tours())
        tours->startTour();
}

void ScriptedWindow::closeTour()
{
    if (Tours* tours = window_->tours())
        tours->closeTour();
}

void ScriptedWindow::showGuide()
{
    if (Tours* tours = window_->tours())
        tours->showGuide();
}

TourOverlay* ScriptedWindow::tour() const
{
    const Tours* tours = window_->tours();
    return tours ? tours->tour() : nullptr;
}

void ScriptedWindow::reviewTrash() { SideWindows::reviewTrash(*window_); }

void ScriptedWindow::showActivity()
{
    SideWindows::showActivity(*window_);
    // Set once and never cleared, so activityWindow() still gives the window after hideActivity().
    activityShown_ = true;
}

void ScriptedWindow::hideActivity()
{
    if (QWidget* activity = activityWindow())
        activity->hide();
}

QWidget* ScriptedWindow::activityWindow() const
{
    // Only a showing through showActivity() counts; until then shared() is not asked at all.
    if (!activityShown_)
        return nullptr;
    TidyRun& run = window_->run();
    return &ActivityWindow::shared(run.pools().pool(WorkPools::Pool::moves), run.journal());
}

void ScriptedWindow::showToast(const QString& text, const QString& symbol) { Toast::show(text, symbol, window_); }
