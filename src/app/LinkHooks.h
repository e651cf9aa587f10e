#pragma once

#include "suite/LinkRouter.h"

class MainWindow;

// The link router's hooks as this program fills them: the main window's
// actions, and the services that have joined so far.
namespace LinkHooks {

LinkRouter::Hooks make(MainWindow* window);

} // namespace LinkHooks
