#pragma once

#include <QString>
#include <optional>

class Journal;

// The program the person starts. It answers the switches that need nothing
// but the journal itself and hands every other run to the window program
// beside it. The window program links the window toolkit and the readers'
// media libraries, about 200 shared libraries whose loading alone takes most
// of a second on a busy machine; a script that asks to undo the last tidy
// should not pay for them. This part links Qt Core, the core and the mover
// only, and a build that pulls in more fails the app's process test.
namespace Entry {

// The exit code when the switches are answered here (--undo-last, --help),
// none when the window program is to run. A line that also asks to read a
// file (--read, --faces) is the window program's: those self-checks come
// first there, whatever else the line holds.
std::optional<int> answer(int argc, char** argv);

// The program's own debug and information lines stay out of standard error
// unless QT_LOGGING_RULES asks for them: a plain session writes only what
// needs the person's attention. Call before the first line is logged.
void quietLogs();

// Undoes the newest undoable batch of the journal; returns the report line.
QString undoLastLine(const Journal& journal);

// The window program, beside the running executable.
QString windowProgram();

// Replaces this process with the window program, with the same arguments and
// environment, so that the desktop, the single-instance hand-off and a
// relaunch see one process. Returns only when that fails, with the exit code
// after saying why on standard error.
int handOver(char** argv);

} // namespace Entry
