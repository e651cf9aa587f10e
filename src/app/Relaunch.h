#pragma once

#include <QStringList>
#include <functional>

// A language change takes effect in a new process: the program starts itself
// again with the same arguments and quits.
namespace Relaunch {

// Something still working that a relaunch must wait for (a batch of moves).
void setBusyCheck(std::function<bool()> busy);
// Relaunches the program with the run's switches (the program's path first,
// as on its command line) once nothing is busy, then quits.
void now(const QStringList& arguments);
// The same into another program (a new copy of this one), with these
// arguments (without the program's path). The path is taken as given: the
// running executable's own may point into a folder that is going away.
void into(const QString& program, const QStringList& arguments);
// A relaunched process waits here until the one it replaces has ended.
void waitForPredecessor();

} // namespace Relaunch
