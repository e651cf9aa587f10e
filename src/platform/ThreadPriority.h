#pragma once

// How eagerly the scheduler hands a core to the calling thread. Background
// work gives way to the window's thread, so a busy machine slows the reading
// down instead of the window's answers.
namespace ThreadPriority {

// Lowers the calling thread (and only it) by `steps` nice levels, at most to
// the lowest. A thread can never raise itself back, so only threads that do
// nothing but background work call this. Best effort: where the system says
// no, the thread keeps its priority.
void lowerCurrentThread(int steps);

// Puts the calling thread's disk reads and writes in the idle class: the
// disk serves them only when nothing else asks for it. Best effort, like
// lowerCurrentThread. False when the system said no.
bool idleInputOutput();

// The calling thread's input/output class as the kernel numbers it
// (3 for idle); -1 when it cannot be read.
int currentInputOutputClass();

// The calling thread's nice level (0 for normal, 19 for the lowest).
int currentNiceLevel();

} // namespace ThreadPriority
