#include "platform/ThreadPriority.h"

#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

// On Linux the nice level belongs to each thread, named by its thread id:
// PRIO_PROCESS with a thread id changes that thread alone.

int ThreadPriority::currentNiceLevel()
{
    errno = 0;
    const int level = getpriority(PRIO_PROCESS, id_t(gettid()));
    return errno == 0 ? level : 0;
}

void ThreadPriority::lowerCurrentThread(int steps)
{
    constexpr int lowest = 19;
    const int level = std::min(lowest, currentNiceLevel() + std::max(0, steps));
    setpriority(PRIO_PROCESS, id_t(gettid()), level);
}
