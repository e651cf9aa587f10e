#pragma once

// Where Qt's painter and picture conversions do their work.
namespace PainterThreads {

// Qt splits a big fill, a long line, a picture's scaling or conversion into
// pieces for its shared pool and sleeps until the pool has drawn them all. On
// a busy machine each piece first waits for a core, so the thread that asked
// slept longer than it would have taken to draw: the window's thread lost
// frames to it while its own core sat idle. After this call every thread does
// all of its own drawing; the pixels are the same. Call once, early; safe to
// call again.
void keepOnCallingThread();

// Whether drawing stays on the calling thread.
bool keptOnCallingThread();

} // namespace PainterThreads
