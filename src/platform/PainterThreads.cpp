#include "platform/PainterThreads.h"

#include <QThreadPool>
#include <atomic>
#include <dlfcn.h>

namespace {

std::atomic<bool> kept {false};

using Contains = bool (*)(const QThreadPool*, const QThread*);

// Qt's own answer, for every pool but its shared one.
Contains qtContains()
{
    static const Contains found = reinterpret_cast<Contains>(dlsym(RTLD_NEXT, "_ZNK11QThreadPool8containsEPK7QThread"));
    return found;
}

} // namespace

// Qt Gui hands work to its shared pool only when the calling thread is not one
// of that pool's own threads, which would wait for itself. This definition
// stands in for Qt's own (the program's symbols come before its libraries'):
// asked about the shared pool, it says every thread belongs, so the pieces are
// drawn where they were asked for. Qt's drawing asks nothing else of it.
bool QThreadPool::contains(const QThread* thread) const
{
    if (kept.load(std::memory_order_relaxed) && this == QThreadPool::globalInstance())
        return true;
    const Contains own = qtContains();
    return own != nullptr && own(this, thread);
}

void PainterThreads::keepOnCallingThread() { kept.store(true, std::memory_order_relaxed); }

bool PainterThreads::keptOnCallingThread() { return kept.load(std::memory_order_relaxed); }
