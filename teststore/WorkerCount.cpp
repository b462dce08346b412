#include "WorkerCount.h"

#include <algorithm>
#include <thread>

#include <sched.h>

int UsableCpuCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return count;
    }
    // A machine with more CPUs than the set can name: the machine's count is the best there is.
    return int(std::max(1u, std::thread::hardware_concurrency()));
}
