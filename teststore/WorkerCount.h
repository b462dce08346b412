#pragma once

// How many worker threads pay: the CPUs this process may run on (its affinity set, as taskset or a container
// limits it), at least one. hardware_concurrency counts every CPU of the machine instead.
int UsableCpuCount();
