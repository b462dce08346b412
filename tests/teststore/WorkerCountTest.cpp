#include "WorkerCount.h"

#include <gtest/gtest.h>

#include <thread>

#include <sched.h>

// Pinned as taskset pins a program, the count follows the set and not the machine. Runs in a thread of its
// own, whose affinity dies with it.
TEST(WorkerCount, FollowsTheCpuSetTheProcessMayUse)
{
    std::thread([] {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
        EXPECT_EQ(UsableCpuCount(), CPU_COUNT(&allowed));
        cpu_set_t chosen;
        CPU_ZERO(&chosen);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (!CPU_ISSET(cpu, &allowed))
                continue;
            CPU_SET(cpu, &chosen);
            ASSERT_EQ(sched_setaffinity(0, sizeof(chosen), &chosen), 0);
            EXPECT_EQ(UsableCpuCount(), ++taken);
            if (taken == 3)
                break;
        }
    }).join();
}
