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

// Asks the scheduler to run the calling thread in short turns of `microseconds`,
// so that when it wakes it is handed the core at once instead of after the
// running thread's turn (a few milliseconds) is used up. For the window's
// thread, which wakes hundreds of times a second and mostly runs briefly.
// Threads it makes afterwards inherit it. Best effort: older kernels keep the
// usual turns. False when the system said no.
bool shortTurnsForCurrentThread(int microseconds);

// Gives the calling thread the scheduler's usual turns again.
void usualTurnsForCurrentThread();

// The length of the calling thread's turns as the scheduler keeps it, in
// microseconds; 0 when it cannot be read.
int currentTurnMicroseconds();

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
