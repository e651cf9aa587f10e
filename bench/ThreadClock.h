#pragma once

#include <ctime>

// The processor time of the calling thread: the machine may be shared, so
// wall time alone would time the neighbours too.
inline double threadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}
