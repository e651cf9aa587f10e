#pragma once

#include <functional>
#include <optional>

// Lets a test re-run its own executable as a child process that does one job
// and exits (for example to be killed half-way). A suite registers the job by
// name; the child is started with VARNOK_CHILD_MODE=<name>.
namespace TestSupport {

using ChildMode = std::function<int()>;

// Call from a static initialiser in the suite; returns true.
bool registerChildMode(const char* name, ChildMode job);
// Runs the job named by VARNOK_CHILD_MODE and gives its exit code; none when
// the variable is unset (a normal test run).
std::optional<int> runChildMode();

} // namespace TestSupport
