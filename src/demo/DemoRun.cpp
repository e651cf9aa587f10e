// The demo run: the main road from the home screen to a sorted and undone
// sample folder, pictured at fixed moments, each sort, move of copies and undo
// checked against the folder as it was made.
#include "demo/DemoFolder.h"
#include "demo/DemoScript.h"
#include "demo/FolderCheck.h"
#include "demo/ScriptedWindow.h"
#include "demo/Shots.h"
#include "mainwindow/MainWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <memory>

namespace {

// What the delayed steps and window callbacks have in common. They run after demo() has returned,
// so it lives in a shared_ptr that each of them holds.
struct Demo {
    // The untouched folder, taken once before the window opens it. Every later check compares
    // against this.
    FolderCheck::Print start;
    // Undos seen so far. The first takes back the sort, the second the move of duplicates.
    int undos = 0;
    QStringList args;
    bool has(const char* name) const { return DemoScript::has(args, QLatin1String(name)); }
};

// The table's order decides, not the order on the command line: "--list --cloud" gives the cloud.
// With no view switch the graph is shown.
ViewMode chosenView(const QStringList& args)
{
    const std::pair<const char*, ViewMode> views[] = {
        {"--cloud", ViewMode::cloud}, {"--grid", ViewMode::grid}, {"--folder", ViewMode::folder}, {"--list", ViewMode::list}};
    for (const auto& [name, mode] : views)
        if (DemoScript::has(args, QLatin1String(name)))
            return mode;
    return ViewMode::graph;
}

} // namespace

namespace DemoScript {

// Sets up the callbacks and the first delayed step, then returns; the window's own phase changes
// carry the run on. With "--autosort" and "--autoundo" it goes from plan to sort, undo, move of
// duplicates and a second undo, and "--quit" ends it there.
void demo(ScriptedWindow& window, const QStringList& args)
{
    using Phase = TidyRun::Phase;
    // The C library allows a stream's buffering to be set only before its first use, so this comes
    // ahead of the first print().
    useLineBufferedOutput();
    print(QStringLiteral("window: ") + QString::number(window.windowNumber()));
    const Shots shots(&window.window(), Shots::folderFrom(args));
    window.setViewMode(chosenView(args));
    window.sizeAndCentre(QSize(1320, 860));
    shots.shoot(QStringLiteral("0-start.png"), 0.6);

    auto state = std::make_shared<Demo>();
    state->args = args;
    // Becomes null when the window is destroyed, which is why each delayed step tests it before
    // touching the window.
    const QPointer<ScriptedWindow> driven(&window);

    later(1.2, [driven, state, shots] {
        if (!driven)
            return;
        // The places have to be known before the folder is opened and its photos are read.
        DemoFolder::rememberPlaces(driven->window().run().places());
        const QString folder = DemoFolder::makeTemporary();
        // Taken before open(), while nothing can have been moved yet.
        state->start = fingerprint(folder);
        print(QStringLiteral("demo folder: ") + folder + QStringLiteral(" with ") + QString::number(qsizetype(state->start.size()))
            + QStringLiteral(" files"));
        driven->open(folder);
        shots.shoot(QStringLiteral("1-reading.png"), 0.35);
        shots.shoot(QStringLiteral("1b-found.png"), 1.6);
    });

    window.onDuplicatesMoved = [driven, state, shots] {
        if (!driven)
            return;
        shots.shoot(QStringLiteral("8-duplicates-moved.png"), 0.6);
        if (const auto folder = driven->folder())
            print(FolderCheck::duplicatesMoved(state->start, fingerprint(*folder)));
        // The undo pressed here brings the run back to the undoing phase, this time with a count
        // of 1.
        later(2.0, [driven] {
            if (driven)
                driven->undoPressed();
        });
    };

    window.onPhase = [driven, state, shots](Phase phase) {
        if (!driven)
            return;
        switch (phase) {
        case Phase::ready:
            shots.shoot(QStringLiteral("2-plan.png"), 0.9);
            // A guided run stops at the plan: it returns before the tour and sort below are
            // scheduled.
            if (state->has("--guided")) {
                shots.shoot(QStringLiteral("2g-guide.png"), 2.2);
                if (state->has("--quit"))
                    later(3.5, [] { QCoreApplication::quit(); });
                return;
            }
            // These delays all count from the moment the plan is ready, not from one another. The
            // steps at 1.1, 1.9, 2.2 and 3.7 seconds leave room for a picture in between, so
            // changing one means checking its neighbours.
            later(1.1, [driven] {
                if (driven)
                    driven->showSideTab(2);
            });
            shots.shoot(QStringLiteral("2b-inside.png"), 1.6);
            later(1.9, [driven] {
                if (driven)
                    driven->showSideTab(0);
            });
            later(2.2, [driven] {
                if (driven)
                    driven->showcaseGraph();
            });
            shots.shoot(QStringLiteral("2c-zoom-preview.png"), 3.4);
            later(3.7, [driven] {
                if (driven)
                    driven->fitGraph();
            });
            // Starts after the last tour step at 3.7 seconds. The flight pictures inside are timed
            // from the press of the button. Without the switch the run waits at the plan.
            if (state->has("--autosort"))
                later(4.6, [driven, shots] {
                    if (!driven)
                        return;
                    driven->sortPressed();
                    shots.shoot(QStringLiteral("3-flight-a.png"), 0.45);
                    shots.shoot(QStringLiteral("3-flight-b.png"), 1.0);
                    shots.shoot(QStringLiteral("3-flight-c.png"), 1.7);
                    shots.shoot(QStringLiteral("3-flight-d.png"), 2.6);
                });
            return;
        case Phase::sorted:
            shots.shoot(QStringLiteral("4-sorted.png"), 0.9);
            if (const auto folder = driven->folder())
                print(FolderCheck::afterSorting(state->start, fingerprint(*folder)));
            if (state->has("--autoundo"))
                later(2.4, [driven, shots] {
                    if (!driven)
                        return;
                    driven->undoPressed();
                    shots.shoot(QStringLiteral("5-undo-rewind.png"), 0.35);
                    shots.shoot(QStringLiteral("5-undo-flight.png"), 0.9);
                });
            return;
        case Phase::undoing: {
            // Holds the count before this undo, so 0 picks the first picture's name and anything
            // later the second's.
            const int seen = state->undos++;
            shots.shoot(seen == 0 ? QStringLiteral("6-undone.png") : QStringLiteral("9-duplicates-undone.png"), 0.8);
            if (const auto folder = driven->folder())
                print(FolderCheck::afterUndo(state->start, fingerprint(*folder)));
            // The count has already gone up, so 1 means the sort was just undone. The duplicates
            // sheet opens at 2.0 seconds and is confirmed at 4.0. On the second undo this branch
            // is passed over and "--quit" can end the program.
            if (state->undos == 1 && state->has("--autoundo")) {
                later(2.0, [driven] {
                    if (driven)
                        driven->duplicatesPressed();
                });
                shots.shoot(QStringLiteral("7-duplicates.png"), 3.0);
                later(4.0, [driven] {
                    if (driven)
                        driven->confirmDuplicates();
                });
            } else if (state->has("--quit")) {
                later(1.5, [] { QCoreApplication::quit(); });
            }
            return;
        }
        default:
            return;
        }
    };
}

} // namespace DemoScript
