// The look run: what the program makes of a real folder, pictured while it is
// read and once the plan is shown, without sorting, answering or moving
// anything.
#include "demo/DemoScript.h"
#include "demo/ScriptedWindow.h"
#include "demo/Shots.h"
#include "mainwindow/MainWindow.h"

#include <QCoreApplication>
#include <memory>

namespace {

// A QPointer passed here turns into null once its window is gone, which reads as "not reading", so
// late timers do nothing.
bool stillReading(const ScriptedWindow* window)
{
    return window && (window->phase() == TidyRun::Phase::reading || window->phase() == TidyRun::Phase::planning);
}

} // namespace

namespace DemoScript {

void look(ScriptedWindow& window, const QString& folder, const QStringList& args)
{
    useLineBufferedOutput();
    print(QStringLiteral("window: ") + QString::number(window.windowNumber()));
    const Shots shots(&window.window(), Shots::folderFrom(args));
    window.setViewMode(ViewMode::graph);
    window.sizeAndCentre(QSize(1440, 900));

    // The timers below can fire after the window has closed; the QPointer lets each one notice
    // that.
    const QPointer<ScriptedWindow> driven(&window);
    later(1.0, [driven, folder, shots] {
        if (!driven)
            return;
        driven->open(folder);
        // Seconds after the folder is opened, not after launch. The loop's bound of 7 must match
        // this list: check 4 fires at 5.0 s and writes "1-reading-4.png".
        const double early[] = {1.5, 2.0, 2.5, 5.0, 12.0, 25.0, 45.0};
        for (int check = 1; check <= 7; ++check)
            later(early[check - 1], [driven, shots, check] {
                if (stillReading(driven))
                    shots.shoot(QStringLiteral("1-reading-") + QString::number(check) + QStringLiteral(".png"));
            });
        // All thirty timers are set at once, and those that fire after the reading has ended
        // return without a line or a picture.
        for (int minutes = 2; minutes <= 60; minutes += 2)
            later(minutes * 60.0, [driven, shots, minutes] {
                if (!stillReading(driven))
                    return;
                print(QStringLiteral("still reading after ") + QString::number(minutes) + QStringLiteral(" min"));
                shots.shoot(QStringLiteral("1-reading-") + QString::number(minutes) + QStringLiteral("min.png"));
            });
    });

    // Shared between calls of the handler, so that a second ready phase does not start the closing
    // sequence again.
    auto planSeen = std::make_shared<bool>(false);
    window.onPhase = [driven, shots, planSeen](TidyRun::Phase phase) {
        if (phase != TidyRun::Phase::ready || *planSeen || !driven)
            return;
        *planSeen = true;
        // The delays from here on count from the ready phase, so their order is the order of the
        // pictures: map at 2.5 s, sheet at 3.0 s, score at 5.2 s, list at 6.8 s.
        later(2.5, [shots] { shots.shoot(QStringLiteral("2-map.png")); });
        later(3.0, [driven, shots] {
            if (!driven || !driven->attachedSheet())
                return;
            shots.shoot(QStringLiteral("3-questions.png"));
            // Closed at 3.6 s, before the side tab changes at 4.2 s.
            later(0.6, [driven] {
                if (driven)
                    driven->endSheet();
            });
        });
        later(4.2, [driven] {
            if (driven)
                driven->showSideTab(3);
        });
        later(5.2, [shots] { shots.shoot(QStringLiteral("4-score.png")); });
        later(5.6, [driven] {
            if (!driven)
                return;
            driven->showSideTab(0);
            driven->setViewMode(ViewMode::list);
        });
        later(6.8, [shots] { shots.shoot(QStringLiteral("5-list.png")); });
        later(7.6, [driven] {
            if (!driven)
                return;
            print(driven->describePlan());
            driven->setViewMode(ViewMode::graph);
            // The run ends here, about 8.1 s after the plan was ready.
            later(0.5, [] { QCoreApplication::quit(); });
        });
    };
}

} // namespace DemoScript
