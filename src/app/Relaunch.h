#pragma once

#include <functional>

// A language change takes effect in a new process: the program starts itself
// again with the same arguments and quits.
namespace Relaunch {

// Something still working that a relaunch must wait for (a batch of moves).
void setBusyCheck(std::function<bool()> busy);
// Relaunches the program with its arguments once nothing is busy, then quits.
void now();
// A relaunched process waits here until the one it replaces has ended.
void waitForPredecessor();

} // namespace Relaunch
