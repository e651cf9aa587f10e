#include "demo/ScriptedWindow.h"

#include "design/TabSwitch.h"
#include "mainwindow/MainWindow.h"

#include "planning/Duplicates.h"
#include "planning/Reasons.h"
#include "reading/Analyzer.h"
#include "views/FolderMap.h"

#include <QDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

namespace {

template <typename Count>
QString n(Count count) { return QString::number(qint64(count)); }

QString flag(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace

ScriptedWindow::ScriptedWindow(MainWindow& window)
    : QObject(&window)
    , window_(&window)
{
    TidyRun& run = window.run();
    // The plan of each opening is reported once, however often it is shown again.
    connect(&run, &TidyRun::planReady, this, [this] {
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
    connect(&run, &TidyRun::duplicatesMoved, this, [this](int moved) {
        if (moved > 0 && onDuplicatesMoved)
            onDuplicatesMoved();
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

QString ScriptedWindow::describePlan() const
{
    TidyRun& run = window_->run();
    const VizeVuzi& plan = run.plan();
    const std::vector<DariVado> present = run.presentFiles();
    const QString folderName = run.folder() ? QFileInfo(*run.folder()).fileName() : QString();
    const QString dot = QStringLiteral(" · ");
    QStringList lines;
    lines << QStringLiteral("PLAN ") + folderName + dot + n(present.size()) + QStringLiteral(" files · score ") + n(run.assessScore().score)
            + dot + n(run.unsureCount()) + QStringLiteral(" unsure · ") + n(plan.newNames.size()) + QStringLiteral(" clear names");

    qsizetype pictures = 0, readPictures = 0, partly = 0;
    for (const DariVado& file : present) {
        if (file.readPartly)
            ++partly;
        if (!DariVado::isPicture(file.kind))
            continue;
        ++pictures;
        if (!file.labels.isEmpty() || !file.text.isEmpty())
            ++readPictures;
    }
    lines << QStringLiteral("  READER ") + n(readPictures) + QStringLiteral(" of ") + n(pictures) + QStringLiteral(" pictures read · ") + n(partly)
            + QStringLiteral(" taken as they were · works ") + flag(Analyzer::readerWorks()) + QStringLiteral(" failed ")
            + flag(Analyzer::readerFailed()) + QStringLiteral(" slow ") + flag(Analyzer::neuralEngineStalled());

    // Most files first; equal counts keep the plan's order.
    std::vector<const Bucket*> buckets;
    for (const Bucket& bucket : plan.buckets)
        buckets.push_back(&bucket);
    std::stable_sort(buckets.begin(), buckets.end(), [](const Bucket* a, const Bucket* b) { return a->itemIDs.size() > b->itemIDs.size(); });
    for (const Bucket* bucket : buckets)
        lines << QStringLiteral("  ") + n(bucket->itemIDs.size()) + QLatin1Char('\t') + bucket->name + QStringLiteral("  (") + bucket->reason
                + QLatin1Char(')');
    const auto staying = std::count_if(present.begin(), present.end(), [&plan](const DariVado& file) { return !plan.bucket(file.id); });
    lines << QStringLiteral("  ") + n(staying) + QStringLiteral("\tstay where they are");

    const QStringList folders = run.existingFolders();
    const std::vector<DariVado> unsure = run.unsureFiles();
    for (size_t i = 0; i < unsure.size() && i < 12; ++i) {
        const DariVado& file = unsure[i];
        const Bucket* bucket = plan.bucket(file.id);
        lines << QStringLiteral("  UNSURE ") + file.name() + QStringLiteral(" → ") + (bucket ? bucket->name : QStringLiteral("stays")) + dot
                + Reasons::verdict(file, plan, folders).summary;
    }
    return lines.join(QLatin1Char('\n'));
}

void ScriptedWindow::showcaseGraph()
{
    if (auto* map = dynamic_cast<FolderMap*>(&window_->centreView(ViewMode::graph)))
        map->showcase();
}

void ScriptedWindow::fitGraph()
{
    if (auto* map = dynamic_cast<FolderMap*>(&window_->centreView(ViewMode::graph)))
        map->fit();
}

// The window's own Zuro, Undo and Duplicates buttons are not wired to the run
// yet; the run's own operations do what they will do.
void ScriptedWindow::sortPressed() { window_->run().sort(); }

void ScriptedWindow::undoPressed() { window_->run().undo(); }

void ScriptedWindow::duplicatesPressed()
{
    if (window_->onDuplicates)
        window_->onDuplicates();
}

void ScriptedWindow::confirmDuplicates()
{
    TidyRun& run = window_->run();
    std::vector<DariVado> read;
    for (const DariVado& file : run.presentFiles())
        if (file.analysed)
            read.push_back(file);
    run.moveDuplicates(Duplicates::find(read));
}
