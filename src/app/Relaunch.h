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
// A relaunched process waits here until the one it replaces has ended.
void waitForPredecessor();

} // namespace Relaunch
