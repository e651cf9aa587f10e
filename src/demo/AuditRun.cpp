// The screen audit through the real window: the made-up home folders, a demo
// Trash, a Settings window of the audit's own and the sample folder, pictured
// in the look asked for whatever look the person chose.
#include "demo/DemoScript.h"
#include "demo/ScreenAudit.h"
#include "demo/ScriptedWindow.h"
#include "demo/Shots.h"
#include "design/AppAppearance.h"
#include "planning/Remembered.h"
#include "run/WorkPools.h"
#include "settings/AccountLink.h"
#include "settings/SettingsWindowController.h"
#include "sheets/QuestionsSheet.h"
#include "views/FolderMap.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <memory>

namespace {

// Carries out the audit's requests on the real window. Most calls pass straight to ScriptedWindow;
// the Settings window is the exception, being built and owned here, so that the audit never drives
// one made for the person.
class AuditedWindow : public ScreenAudit::Program {
public:
    AuditedWindow(ScriptedWindow& window, Shots shots, bool dark)
        : window_(&window)
        , shots_(std::move(shots))
        , dark_(dark)
    {
    }

    QWidget* window(ScreenAudit::Source source) override
    {
        // The QPointer clears itself when the window is destroyed, so a request after that gets no
        // window instead of a dangling pointer.
        if (!window_)
            return nullptr;
        switch (source) {
        case ScreenAudit::Source::mainWindow:
            return &window_->window();
        case ScreenAudit::Source::sheet:
            return window_->attachedSheet();
        case ScreenAudit::Source::activity:
            return window_->activityWindow();
        case ScreenAudit::Source::settings:
            // Null until showSettings has run once; hiding keeps the object, so it is still
            // returned afterwards.
            return settings_.get();
        }
        return nullptr;
    }

    void previewSetup(bool on) override
    {
        window_->setPreviewSetup(on);
        window_->rebuildHome();
    }
    void scanFolders() override { window_->scanFolders(); }
    void startTour() override { window_->startTour(); }
    void closeTour() override { window_->closeTour(); }
    void showGuide() override { window_->showGuide(); }
    void reviewTrash() override { window_->reviewTrash(); }
    void endSheet() override { window_->endSheet(); }
    void showActivity() override { window_->showActivity(); }
    void hideActivity() override { window_->hideActivity(); }
    void showSettings() override
    {
        // Built on first showing and reused later. showSettingsTab and hideSettings do nothing
        // before that, so a tab can be chosen only after this call.
        if (!settings_)
            settings_ = makeSettings();
        settings_->showWindow();
    }
    void showSettingsTab(int index) override
    {
        if (settings_)
            settings_->showTab(index);
    }
    void hideSettings() override
    {
        if (settings_)
            settings_->hide();
    }
    void showToast(const QString& text, const QString& symbol) override { window_->showToast(text, symbol); }
    // The sample folder as the menu makes it, plus the one folder that makes
    // its plan ask a question.
    void openDemo() override
    {
        MainWindow& main = window_->window();
        // makeDemoFolder is a hook that may be unset. An unset hook and an empty answer end the
        // same way, with nothing opened.
        const QString folder = main.makeDemoFolder ? main.makeDemoFolder() : QString();
        if (folder.isEmpty())
            return;
        // Added before the folder is opened, so that it is already there when the window reads the
        // contents.
        DemoScript::addAuditQuestion(folder);
        window_->open(folder);
    }
    void showcaseGraph() override { window_->showcaseGraph(); }
    void fitGraph() override { window_->fitGraph(); }
    void showSideTab(int index) override { window_->showSideTab(index); }
    void setViewMode(ViewMode mode) override { window_->setViewMode(mode); }
    void checkFirstFew() override { window_->checkFirstFew(); }
    void showPeople() override { window_->showPeople(); }
    void duplicatesPressed() override { window_->duplicatesPressed(); }
    void sortPressed() override { window_->sortPressed(); }
    void confirmUndo() override { window_->confirmUndo(); }
    void undoPressed() override { window_->undoPressed(); }
    // Only the file name of `path` is used; the folder was settled when shots_ was made.
    void picture(QWidget* window, const QString& path) override { shots_.write(window, QFileInfo(path).fileName()); }
    void print(const QString& line) override { DemoScript::print(line); }
    // Asks the event loop to end and returns, so the caller's remaining code still runs.
    void quit(int status) override { QCoreApplication::exit(status); }

private:
    // A Settings window of the audit's own: nobody signed in, nothing relaunched
    // or watched, in the audit's look.
    std::unique_ptr<SettingsWindowController> makeSettings()
    {
        // The window works on the run's own support folder, projects and pools, so the run must
        // outlive it.
        TidyRun& run = window_->window().run();
        SettingsHooks hooks;
        // The look is passed as the same argument that audit() applies to the program, which keeps
        // both in step.
        hooks.arguments = {dark_ ? QStringLiteral("--dark") : QStringLiteral("--light")};
        hooks.isDemonstration = [] { return true; };
        return std::make_unique<SettingsWindowController>(
            SettingsWindowController::Stores {run.journal().support(), run.remembered().projects,
                run.pools().pool(WorkPools::Pool::moves), run.pools().pool(WorkPools::Pool::housekeeping)},
            account_, std::move(hooks));
    }

    QPointer<ScriptedWindow> window_;
    Shots shots_;
    bool dark_ = false;
    // Declared before settings_ because members are destroyed in reverse order: the Settings
    // window goes first, while the account it was given still exists.
    AccountLink account_;
    std::unique_ptr<SettingsWindowController> settings_;
};

} // namespace

namespace DemoScript {

bool addAuditQuestion(const QString& sampleFolder)
{
    // Also true when the folder already exists, so a repeated call on the same sample does no
    // harm.
    return QDir(sampleFolder).mkpath(QStringLiteral("Lighthouse project"));
}

// Prepares the look, the made-up folders, the graph view and the size before the audit starts, so
// the first pictures already show them. `folder` receives the pictures; it is not the folder being
// tidied.
void audit(ScriptedWindow& window, const QString& folder, bool dark)
{
    useLineBufferedOutput();
    const Shots shots(nullptr, folder);
    AppAppearance::apply({dark ? QStringLiteral("--dark") : QStringLiteral("--light")});
    QuestionsSheet::setAsks(true);
    window.showMadeUpFolders(madeUpFolders());
    window.setViewMode(ViewMode::graph);
    window.sizeAndCentre(QSize(1440, 900));

    // Both live as long as the window they drive, to the end of the run.
    auto* program = new AuditedWindow(window, shots, dark);
    // Being a child of the window, the audit is deleted with it.
    auto* audit = new ScreenAudit(*program, Shots::resolved(folder), dark, &window);
    // The destroyed signal is sent from the QObject destructor, after ScreenAudit's own has
    // finished, so the program it refers to is still there throughout its cleanup.
    QObject::connect(audit, &QObject::destroyed, [program] { delete program; });
    audit->start();
    // Forwards the run's phases to the audit and replaces any handler set earlier. The bare
    // pointer relies on the window owning the audit.
    window.onPhase = [audit](TidyRun::Phase phase) { audit->phase(phase); };
}

} // namespace DemoScript
