// The try-out run: one whole tidy of a real folder with nobody at the
// keyboard, checking afterwards that no file's contents were lost and, with
// "--then-undo", that every file is back where it was.
#include "demo/DemoScript.h"
#include "demo/FolderCheck.h"
#include "demo/ScriptedWindow.h"
#include "demo/Shots.h"
#include "mainwindow/MainWindow.h"
#include "planning/DesktopIcons.h"
#include "platform/Path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <memory>

namespace {

// Shared by all the delayed steps through one shared_ptr, so it outlives tryOut(). The start print
// is taken before the folder is opened and is what both later checks compare with.
struct TryOut {
    QString folder;
    FolderCheck::Print start;
    int step = 0; // 1 plan shown, 2 sort checked, 3 undo checked: each happens once
    bool thenUndo = false;
};

// Archives lying at the top of the Desktop are things a person keeps there.
bool isTopLevelZip(const DariVado& file, const QString& folder)
{
    const QFileInfo info(file.url);
    // Only the last suffix counts, in any case, and the file must lie directly in the folder:
    // "a.ZIP" there passes, "old/a.zip" does not.
    return info.suffix().toLower() == QStringLiteral("zip") && Path::clean(info.absolutePath()) == Path::clean(folder);
}

} // namespace

namespace DemoScript {

// Only sets the run up and returns; the rest happens in timed steps and phase reports, so it needs
// a running event loop. The steps hold the window through a QPointer and test it before use, since
// it may close in between.
void tryOut(ScriptedWindow& window, const QString& folder, const QStringList& args)
{
    useLineBufferedOutput();
    print(QStringLiteral("window: ") + QString::number(window.windowNumber()));
    const Shots shots(&window.window(), Shots::folderFrom(args));
    window.setViewMode(ViewMode::graph);
    window.sizeAndCentre(QSize(1440, 900));

    auto state = std::make_shared<TryOut>();
    state->folder = folder;
    state->thenUndo = has(args, QStringLiteral("--then-undo"));
    state->start = fingerprint(folder);
    print(QStringLiteral("before: ") + QString::number(qsizetype(state->start.size())) + QStringLiteral(" files"));

    const QPointer<ScriptedWindow> driven(&window);
    later(1.0, [driven, folder] {
        if (driven)
            driven->open(folder);
    });

    // Each branch asks for the step the one before it set (0, 1, 2), so a repeated or early report
    // does nothing.
    window.onPhase = [driven, state, shots](TidyRun::Phase phase) {
        if (!driven)
            return;
        if (phase == TidyRun::Phase::ready && state->step == 0) {
            state->step = 1;
            later(2.5, [shots] { shots.shoot(QStringLiteral("1-plan.png")); });
            // Counted from the plan's arrival: questions pictured at 3.2 s, answered at 4.0, plan
            // pictured and printed at 5.5, sort pressed at 6.5, sorting pictured at 7.1.
            later(3.2, [driven, state, shots] {
                if (!driven)
                    return;
                if (driven->attachedSheet())
                    shots.shoot(QStringLiteral("2-questions.png"));
                later(0.8, [driven, state, shots] {
                    if (!driven)
                        return;
                    driven->answerQuestions();
                    // Comes after the answers so that it unticks files in the plan they left.
                    if (DesktopIcons::isDesktop(state->folder))
                        driven->leave([folder = state->folder](const DariVado& file) { return isTopLevelZip(file, folder); });
                    later(1.5, [driven, shots] {
                        shots.shoot(QStringLiteral("3-answered.png"));
                        if (driven)
                            print(driven->describePlan());
                    });
                    later(2.5, [driven, shots] {
                        if (!driven)
                            return;
                        driven->sortPressed();
                        later(0.6, [shots] { shots.shoot(QStringLiteral("4-sorting.png")); });
                    });
                });
            });
        } else if (phase == TidyRun::Phase::sorted && state->step == 1) {
            state->step = 2;
            later(1.5, [shots] { shots.shoot(QStringLiteral("5-sorted.png")); });
            later(2.0, [driven, state] {
                // Takes a new print of the folder and compares it with the one from the start. The
                // outcome shows only in the printed lines, as quit() ends the event loop with code
                // 0 either way.
                for (const QString& line : FolderCheck::tryAfterSort(state->start, fingerprint(state->folder)))
                    print(line);
                // With the undo asked for, the program stays open and presses it 4.0 s after the
                // sort finished; otherwise it quits at 3.0 s.
                if (state->thenUndo)
                    later(2.0, [driven] {
                        if (driven)
                            driven->undoPressed();
                    });
                else
                    later(1.0, [] { QCoreApplication::quit(); });
            });
        } else if (phase == TidyRun::Phase::undoing && state->step == 2) {
            // This report comes when the undo has finished, so the folder can be compared with the
            // start print again.
            state->step = 3;
            later(1.5, [shots] { shots.shoot(QStringLiteral("6-undone.png")); });
            later(2.0, [state] {
                print(FolderCheck::tryAfterUndo(state->start, fingerprint(state->folder)));
                later(1.0, [] { QCoreApplication::quit(); });
            });
        }
    };
}

} // namespace DemoScript
