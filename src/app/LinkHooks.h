#pragma once

#include "suite/FileLink.h"
#include "suite/LinkRouter.h"

#include <optional>

class MacSync;
class MainWindow;
class ScanQueue;

// The link router's hooks as this program fills them: the main window's
// actions, and the services that have joined so far.
namespace LinkHooks {

// The services for sibling programs; one left empty is not served.
struct Services {
    ScanQueue* scans = nullptr;             // folder scans
    std::optional<FileLink::Tools> files;   // drive copies and filing one file
    MacSync* sync = nullptr;                // starts once a pairing reply stored a grant
};

LinkRouter::Hooks make(MainWindow* window, const Services& services);

} // namespace LinkHooks
