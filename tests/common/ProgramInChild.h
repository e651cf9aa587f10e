#pragma once

#include <functional>

class QMainWindow;

namespace TestSupport {

// For a child of the test program (see ProgramHome::forChild): the program's
// own launch, as its main runs it, in the parent's home, on the parent's bus
// and with the real keyring; then `person` acts on its window as someone at
// the screen would (the window system is offscreen, so nothing outside can).
// The child's exit code is `person`'s answer.
int runProgramInChild(const std::function<int(QMainWindow& window)>& person);

} // namespace TestSupport
