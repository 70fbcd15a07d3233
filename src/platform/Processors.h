// How many processors the work of one process may spread over.
#pragma once

#include <sched.h>

// The processors this process may run on: as many as it was given when it was bound to some (a build
// machine's job, a container), else all it sees; at least 1.
inline int usableProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    const int usable = sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 1;
    return usable > 0 ? usable : 1;
}
