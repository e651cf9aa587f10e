#include "platform/LoopTurn.h"

#include <glib.h>

#include <atomic>
#include <chrono>
#include <utility>

namespace {

// A turn's share: with the window's core shared half and half with other
// work, a turn of this much of its own time plus a paint still answers within
// a few frames.
constexpr qint64 shareMs = 10;

std::atomic<qint64> turnStartNs {0};

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A source that never fires: the loop asks every source whether it is ready
// right after it wakes and before it runs anything, which marks a turn's start.
gboolean prepare(GSource*, gint* timeout)
{
    *timeout = -1;
    return FALSE;
}

gboolean check(GSource*)
{
    turnStartNs.store(nowNs(), std::memory_order_relaxed);
    return FALSE;
}

gboolean dispatch(GSource*, GSourceFunc, gpointer) { return G_SOURCE_CONTINUE; }

GSourceFuncs turnMarks = {prepare, check, dispatch, nullptr, nullptr, nullptr};

} // namespace

void LoopTurn::follow()
{
    static bool following = false;
    if (std::exchange(following, true))
        return;
    GSource* source = g_source_new(&turnMarks, sizeof(GSource));
    // Asked first: the loop stops asking lower sources once a higher one is ready.
    g_source_set_priority(source, G_PRIORITY_HIGH - 100);
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
}

qint64 LoopTurn::elapsedMs()
{
    const qint64 start = turnStartNs.load(std::memory_order_relaxed);
    return start == 0 ? 0 : (nowNs() - start) / 1'000'000;
}

bool LoopTurn::spent() { return elapsedMs() >= shareMs; }
