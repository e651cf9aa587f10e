#pragma once

#include "core/SupportFolder.h"
#include "demo/DemoScript.h"

#include <QString>
#include <QStringList>

// What kind of run this is, decided once at launch from the switches and handed
// to whatever must behave differently in a scripted run. Nothing else reads the
// switches to find out.
struct RunMode {
    DemoScript::Mode mode = DemoScript::Mode::none;
    QStringList arguments;     // the switches and their values
    bool onMadeUpData = false; // a demonstration: the user's stores and Trash stay out of it
    bool scripted = false;     // self-contained: never joins a running program
    bool selfCheck = false;    // --read, --faces or --undo-last: a report and no window

    static RunMode fromArguments(const QStringList& arguments);
    // The process's own command line, read before any application object
    // exists; each argument decoded byte for byte, so that a file name that is
    // not valid UTF-8 reaches the readers unchanged.
    static RunMode fromCommandLine(int argc, char** argv);

    // The Trash the windows show: in a demonstration a filled one of the run's
    // own, in the user's private runtime folder (else in the run's `support`
    // folder); else the user's Trash.
    QString trashFolder(const SupportFolder& support) const;
};
