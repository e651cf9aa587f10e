/*
 * Holds one process-wide callback behind a mutex and passes saved icon positions to it; with none
 * installed, restore does nothing.
 */
#include "moves/DesktopIconRestore.h"

#include <mutex>

namespace DesktopIconRestore {

namespace {

std::mutex lock;
std::function<void(const Positions&)>& handler()
{
    static std::function<void(const Positions&)> value;
    return value;
}

} // namespace

void setHandler(std::function<void(const Positions&)> newHandler)
{
    std::lock_guard guard(lock);
    handler() = std::move(newHandler);
}

void restore(const Positions& positions)
{
    std::function<void(const Positions&)> current;
    {
        // Copied out so the callback runs unlocked and can itself call setHandler without
        // deadlocking.
        std::lock_guard guard(lock);
        current = handler();
    }
    if (current)
        current(positions);
}

} // namespace DesktopIconRestore
