#include "demo/ScriptedWindow.h"

#include "design/TabSwitch.h"
#include "mainwindow/MainWindow.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

ScriptedWindow::ScriptedWindow(MainWindow& window)
    : QObject(&window)
    , window_(&window)
{
    TidyRun& run = window.run();
    last_ = run.phase();
    // The plan of each opening is reported once, however often it is shown again.
    connect(&run, &TidyRun::planReady, this, [this] {
        const quint64 generation = window_->run().generation();
        if (readyReported_ && generation == readyGeneration_)
            return;
        readyReported_ = true;
        readyGeneration_ = generation;
        report(Phase::ready);
    });
    connect(&run, &TidyRun::phaseChanged, this, [this](Phase phase) {
        const Phase before = std::exchange(last_, phase);
        if (before == Phase::sorting && phase == Phase::sorted)
            report(Phase::sorted);
        else if (before == Phase::undoing && (phase == Phase::ready || phase == Phase::empty))
            report(Phase::undoing);
    });
}

void ScriptedWindow::report(Phase phase)
{
    if (onPhase)
        onPhase(phase);
}

quint64 ScriptedWindow::windowNumber() const { return window_ ? quint64(window_->winId()) : 0; }

void ScriptedWindow::sizeAndCentre(QSize size)
{
    window_->resize(size);
    if (const QScreen* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = window_->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window_->move(frame.topLeft());
    }
}

void ScriptedWindow::setViewMode(ViewMode mode) { window_->setViewMode(mode); }

void ScriptedWindow::open(const QString& folder) { window_->open(folder); }

std::optional<QString> ScriptedWindow::folder() const { return window_->run().folder(); }

ScriptedWindow::Phase ScriptedWindow::phase() const { return window_->run().phase(); }

QDialog* ScriptedWindow::attachedSheet() const
{
    for (QDialog* dialog : window_->findChildren<QDialog*>())
        if (dialog->isVisible() && dialog->windowModality() == Qt::WindowModal)
            return dialog;
    return nullptr;
}

void ScriptedWindow::endSheet()
{
    if (QDialog* sheet = attachedSheet())
        sheet->reject();
}

void ScriptedWindow::showSideTab(int index)
{
    if (auto* tabs = window_->findChild<TabSwitch*>(QStringLiteral("sideTabs"))) {
        tabs->setSelectedSegment(index);
        window_->refreshChrome();
    }
}

void ScriptedWindow::answerQuestions() {}

void ScriptedWindow::leave(const std::function<bool(const DariVado&)>& test)
{
    TidyRun& run = window_->run();
    VizeVuzi plan = run.plan();
    for (const DariVado& file : run.items())
        if (test(file))
            plan.unticked.insert(file.id);
    run.show(std::move(plan));
}

QString ScriptedWindow::describePlan() const { return QString(); }

void ScriptedWindow::showcaseGraph() {}

void ScriptedWindow::fitGraph() {}

void ScriptedWindow::sortPressed()
{
    if (window_->onSort)
        window_->onSort();
}

void ScriptedWindow::undoPressed()
{
    if (window_->onUndo)
        window_->onUndo();
}

void ScriptedWindow::duplicatesPressed()
{
    if (window_->onDuplicates)
        window_->onDuplicates();
}

void ScriptedWindow::confirmDuplicates() {}
