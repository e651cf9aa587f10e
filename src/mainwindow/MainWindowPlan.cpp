// The main window around a plan: the questions asked once it is ready, the
// decide and people sheets, the side tabs and the tidy score. Every change of
// the plan goes through the run, which hands it back through show().
#include "mainwindow/MainWindow.h"

#include "core/L.h"
#include "planning/Remembered.h"
#include "design/TabSwitch.h"
#include "panels/NamesList.h"
#include "panels/VaultLock.h"
#include "sheets/DecideSheet.h"
#include "sheets/PeopleSheet.h"
#include "sheets/QuestionsSheet.h"
#include "sheets/SmartQuestions.h"
#include "views/ScorePanel.h"

#include <QFileInfo>

QDialog* MainWindow::attachedSheet() const
{
    for (QDialog* dialog : findChildren<QDialog*>())
        if (dialog->isVisible() && dialog->windowModality() == Qt::WindowModal)
            return dialog;
    return nullptr;
}

void MainWindow::planShown()
{
    peopleTitle_ = run_.peopleTitle();
    const QPointer<MainWindow> self(this);
    run_.assessScoreThen([self] {
        if (self)
            self->showScore();
    });
}

// ---- Questions ---------------------------------------------------------------

void MainWindow::askQuestions()
{
    const auto folder = run_.folder();
    if (!folder || askedAbout_ == folder || !QuestionsSheet::asks() || attachedSheet())
        return;
    askedAbout_ = folder;
    const QStringList folders = run_.existingFolders();
    // Planned folders take the spelling of a folder already there, asked or not.
    // Most plans have none to take: showing the same plan again would only
    // redraw every view.
    VizeVuzi adopted = SmartQuestions::adoptingExisting(run_.plan(), folders);
    if (adopted.buckets != run_.plan().buckets)
        run_.show(std::move(adopted));
    const bool foldersCanMerge = !run_.remoteAccount();
    const auto present = run_.presentShared();
    if (!QuestionsSheet::hasQuestions(run_.plan(), *present, folders, foldersCanMerge, run_.remembered()))
        return;
    const QPointer<MainWindow> self(this);
    questions_ = QuestionsSheet::open(this, run_.plan(), *present, folders, foldersCanMerge, run_.remembered(), [self, folder](const VizeVuzi& answered) {
        if (!self || self->run_.folder() != folder || self->run_.phase() != TidyRun::Phase::ready)
            return;
        // Skipped, or every answer a no: the plan is as it was and nothing was updated.
        if (answered == self->run_.plan())
            return;
        self->run_.show(answered);
        self->run_.say(QStringLiteral("Plan updated with your answers"), QStringLiteral("حُدّثت الخطة بإجاباتك"), QStringLiteral("checkmark.bubble.fill"),
            TidyRun::Tone::ok);
    });
    questions_->setThumbnails(thumbnails_.get());
}

void MainWindow::answerQuestions()
{
    if (questions_)
        questions_->answerAll();
}

void MainWindow::showSideTab(int index)
{
    sideTabs_->setSelectedSegment(index);
    // The names are listed when their tab is chosen, however it is chosen.
    if (index == 1)
        names_->show(run_.plan(), run_.presentFiles());
    refreshChrome();
}

// ---- Score ------------------------------------------------------------------------

void MainWindow::refreshScore()
{
    const auto& folder = run_.folder();
    if (!folder)
        return;
    run_.assessScore();
    showScore();
}

void MainWindow::showScore()
{
    const auto& folder = run_.folder();
    if (!folder)
        return;
    const TidyScore::Assessment& assessment = run_.lastAssessment();
    scorePanel_->show(assessment.score, assessment.findings, QFileInfo(*folder).fileName());
    // The Score tab carries the number while it is chosen.
    refreshChromeSoon();
}

void MainWindow::scoreAction(const TidyScore::Action& action)
{
    using Kind = TidyScore::Action::Kind;
    switch (action.kind) {
    case Kind::review:
        checkFiles(QList<QUuid>(action.ids.begin(), action.ids.end()));
        return;
    case Kind::names:
        showSideTab(1);
        return;
    case Kind::inside:
        showSideTab(2);
        return;
    case Kind::duplicates:
        duplicatesPressed();
        return;
    case Kind::unsure:
        checkUnsure();
        return;
    case Kind::sort:
    case Kind::none:
        showSideTab(0);
        return;
    }
}

// ---- Single files and people ----------------------------------------------------------

void MainWindow::checkFiles(const QList<QUuid>& ids)
{
    const TidyRun::Phase phase = run_.phase();
    if (attachedSheet() || (phase != TidyRun::Phase::planning && phase != TidyRun::Phase::ready))
        return;
    std::vector<DariVado> files;
    for (const QUuid& id : ids)
        if (const DariVado* file = run_.item(id); file && !run_.movedAway().contains(id))
            files.push_back(*file);
    if (files.empty())
        return;
    const QPointer<MainWindow> self(this);
    DecideSheet* sheet = DecideSheet::open(this, std::move(files), [self] { return self ? self->run_.plan() : VizeVuzi(); }, run_.existingFolders(), run_.remembered(),
        [self](const QUuid& id, const std::optional<QString>& folder) {
            if (self)
                self->run_.reassign(id, folder);
        },
        [] {});
    sheet->setThumbnails(thumbnails_.get());
    // A drive's file would first have to be found on the drive; only files here are locked from the sheet.
    if (!run_.remoteAccount())
        sheet->setOnLock([self](const DariVado& file) { VaultLock::lock({VaultLock::Source::file(file.url)}, self); });
}

void MainWindow::checkUnsure()
{
    QList<QUuid> ids;
    for (const DariVado& file : run_.unsureFiles())
        ids << file.id;
    checkFiles(ids);
}

void MainWindow::checkFirstFew()
{
    QList<QUuid> ids;
    for (const DariVado& file : run_.presentFiles()) {
        if (file.kind == DariVado::Kind::pdf || file.kind == DariVado::Kind::screenshot || file.kind == DariVado::Kind::document)
            ids << file.id;
        if (ids.size() == 3)
            break;
    }
    checkFiles(ids);
}

void MainWindow::showPeople()
{
    const TidyRun::Phase phase = run_.phase();
    if (attachedSheet() || (phase != TidyRun::Phase::ready && phase != TidyRun::Phase::sorted))
        return;
    std::vector<DariVado> photos;
    for (const DariVado& file : run_.presentFiles())
        if (!file.findings().faces.empty())
            photos.push_back(file);
    const QPointer<MainWindow> self(this);
    PeopleSheet::open(
        this, std::move(photos), run_.remembered().people,
        [self](const QString& name, const std::vector<QUuid>& ids) {
            if (self)
                self->run_.giveFolder(name, ids);
        },
        [self] {
            if (!self)
                return;
            self->peopleTitle_ = self->run_.peopleTitle();
            self->refreshChrome();
        });
}
