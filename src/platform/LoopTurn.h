#pragma once

#include <QtGlobal>

// How long the window's thread has been at the current turn of its event loop.
// Each turn runs every posted call, paint and due timer in one go, and the
// window answers again only when the turn ends; so work that comes back in
// slices (readings, pictures, the map's steps) asks how much of the turn is
// already spent, and leaves the rest for a later turn once it is.
namespace LoopTurn {

// Starts following the loop of the calling thread (the window's); call once, early.
void follow();
// Milliseconds since the current turn began its work; 0 while nothing follows the loop.
qint64 elapsedMs();
// True when this turn has already had its share of the window's time: a sliced
// job then does one piece and leaves the rest for a later turn.
bool spent();

} // namespace LoopTurn
