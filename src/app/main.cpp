#include "app/AppDelegate.h"
#include "app/Entry.h"
#include "app/Relaunch.h"
#include "app/OpenRequests.h"
#include "app/SingleInstance.h"
#include "demo/RunMode.h"
#include "demo/SelfChecks.h"
#include "core/AppConfig.h"
#include "core/SupportFolder.h"
#include "core/L.h"
#include "design/VarnokOrb.h"
#include "run/WorkPools.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>

namespace {

// What the desktop hands over: everything after "--open" (the .desktop entry
// runs `varnok-dossa --open %U`).
OpenRequests::Checked openRequests(const QStringList& arguments)
{
    const qsizetype at = arguments.indexOf(QStringLiteral("--open"));
    return at < 0 ? OpenRequests::Checked {} : OpenRequests::check(arguments.mid(at + 1), QDir::currentPath());
}

void sayOnStandardError(const QString& line) { std::fprintf(stderr, "%s\n", line.toUtf8().constData()); }

// Exit codes of a launch that could not do what it was asked.
constexpr int cannotOpen = 2;
constexpr int noAnswer = 3;

} // namespace

// varnok-dossa-window: the windows, the demonstrations and the reading
// self-checks. The person starts varnok-dossa, which hands over to this program.
int main(int argc, char* argv[])
{
    // Started directly, it answers what the entry would have answered.
    if (const auto answered = Entry::answer(argc, argv))
        return *answered;
    Relaunch::waitForPredecessor();
    L::prepareLaunch();
    // The one reading of the command line: everything below asks this record.
    const RunMode mode = RunMode::fromCommandLine(argc, argv);
    // The reading self-checks print a report and need no window: they skip
    // the window system and every launch step.
    if (mode.selfCheck) {
        QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationName(AppConfig::appName());
        // The checks look at the person's real data, as they always have.
        return SelfChecks::run(mode.arguments, SupportFolder::standard());
    }
    // Checked before any window: nothing is opened in place of what was asked for.
    const OpenRequests::Checked checked = openRequests(mode.arguments);
    if (!checked.problems.isEmpty()) {
        for (const QString& problem : checked.problems)
            sayOnStandardError(problem);
        return cannotOpen;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(AppConfig::appName());
    QApplication::setApplicationVersion(QStringLiteral(VARNOK_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("varnok-dossa"));
    QApplication::setWindowIcon(VarnokOrb::appIcon());
    QApplication::setLayoutDirection(L::direction());

    // Scripted runs are self-contained; everything else joins a running program.
    const bool scripted = mode.scripted;
    const QStringList requests = checked.requests;
    if (!scripted && SingleInstance::handOff(requests))
        return 0;

    SingleInstance instance;
    if (!scripted && instance.listen() == SingleInstance::Listening::anotherRuns) {
        // The running program is busy: wait for it rather than run twice.
        if (SingleInstance::handOff(requests, 15000, true))
            return 0;
        sayOnStandardError(L::t(QStringLiteral("%1 is running but did not answer, so nothing was opened.").arg(AppConfig::appName()),
            QStringLiteral("%1 يعمل لكنه لم يستجب، لذلك لم يُفتح شيء.").arg(AppConfig::appName())));
        return noAnswer;
    }

    // Declared first so it is destroyed last: every window and service is gone
    // before the threads that served them stop.
    WorkPools pools;
    AppDelegate delegate(mode, pools);
    if (!scripted)
        instance.onRequests = [&delegate](const QStringList& handed) { delegate.openRequests(handed); };
    for (const QString& request : requests)
        delegate.openRequests({request});

    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&app, &QApplication::lastWindowClosed, &delegate, [&delegate] {
        if (delegate.shouldQuitAfterLastWindowClosed())
            QApplication::quit();
    });
    QObject::connect(&app, &QApplication::aboutToQuit, &delegate, [&delegate] { delegate.willTerminate(); });
    QTimer::singleShot(0, &delegate, [&delegate] { delegate.launch(); });
    return app.exec();
}
