#pragma once

#include "suite/LinkRouter.h"

class MainWindow;
class ScanQueue;

// The link router's hooks as this program fills them: the main window's
// actions, and the services that have joined so far.
namespace LinkHooks {

// `scans` runs the folder scans of sibling programs (none: scan links are not served).
LinkRouter::Hooks make(MainWindow* window, ScanQueue* scans);

} // namespace LinkHooks
