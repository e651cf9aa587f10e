/*
 * Runs the program's launch inside a child process, waits for its main window and hands that to
 * the caller's function. The parent's home is adopted first, because the launch that follows must
 * already see its paths.
 */
#include "common/ProgramInChild.h"

#include "app/AppDelegate.h"
#include "common/ProgramHome.h"
#include "common/TestSupport.h"
#include "core/AppConfig.h"
#include "demo/RunMode.h"
#include "run/WorkPools.h"

#include <QApplication>
#include <cstdio>

namespace TestSupport {

int runProgramInChild(const std::function<int(QMainWindow& window)>& person)
{
    ProgramHome::adoptInChild();
    QApplication::setApplicationName(AppConfig::appName());
    char name[] = "varnok-dossa-window";
    char* argv[] = {name, nullptr};
    const RunMode mode = RunMode::fromCommandLine(1, argv);
    WorkPools pools;
    int code = 0;
    {
        AppDelegate delegate(mode, pools);
        delegate.launch();
        // Waits up to 60 seconds; exit code 90 then means that no window came, so `person` should
        // not return it.
        if (!waitFor([&] { return delegate.mainWindow() != nullptr; }, 60000)) {
            std::fprintf(stderr, "the program showed no window\n");
            return 90;
        }
        code = person(*delegate.mainWindow());
        delegate.willTerminate();
    }
    return code;
}

} // namespace TestSupport
