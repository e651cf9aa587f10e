#include "platform/ThreadPriority.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <sched.h>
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

// glibc has no wrapper for sched_setattr either; the record is the kernel's
// (linux/sched/types.h). For an ordinary thread the kernel reads the runtime
// as the length of its turns (0: the usual length).
namespace {
struct SchedulerAttributes {
    std::uint32_t size = sizeof(SchedulerAttributes);
    std::uint32_t policy = 0;
    std::uint64_t flags = 0;
    std::int32_t nice = 0;
    std::uint32_t priority = 0;
    std::uint64_t runtime = 0;
    std::uint64_t deadline = 0;
    std::uint64_t period = 0;
};

bool setTurn(std::uint64_t nanoseconds)
{
    SchedulerAttributes attributes;
    attributes.policy = SCHED_OTHER;
    attributes.nice = ThreadPriority::currentNiceLevel();
    attributes.runtime = nanoseconds;
    return syscall(SYS_sched_setattr, 0, &attributes, 0) == 0;
}
} // namespace

void ThreadPriority::lowerCurrentThread(int steps)
{
    constexpr int lowest = 19;
    const int level = std::min(lowest, currentNiceLevel() + std::max(0, steps));
    setpriority(PRIO_PROCESS, id_t(gettid()), level);
    // A thread made by the window's thread inherits its short turns: one that
    // gives way takes the usual ones, so the window's wake-ups come first.
    usualTurnsForCurrentThread();
}

void ThreadPriority::usualTurnsForCurrentThread() { setTurn(0); }

bool ThreadPriority::shortTurnsForCurrentThread(int microseconds)
{
    return setTurn(std::uint64_t(std::max(0, microseconds)) * 1000);
}

int ThreadPriority::currentTurnMicroseconds()
{
    SchedulerAttributes attributes;
    if (syscall(SYS_sched_getattr, 0, &attributes, unsigned(sizeof attributes), 0) != 0)
        return 0;
    return int(attributes.runtime / 1000);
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
