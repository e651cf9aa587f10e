#include "platform/ThreadPriority.h"

#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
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

// glibc has no wrapper for ioprio_set; the values are the kernel's own
// (linux/ioprio.h): the class sits above the 13 bits of the level.
namespace {
constexpr int ioprioWhoProcess = 1;
constexpr int ioprioClassShift = 13;
constexpr int ioprioClassIdle = 3;
} // namespace

bool ThreadPriority::idleInputOutput()
{
    return syscall(SYS_ioprio_set, ioprioWhoProcess, int(gettid()), ioprioClassIdle << ioprioClassShift) == 0;
}

int ThreadPriority::currentInputOutputClass()
{
    const long value = syscall(SYS_ioprio_get, ioprioWhoProcess, int(gettid()));
    return value < 0 ? -1 : int(value >> ioprioClassShift);
}
