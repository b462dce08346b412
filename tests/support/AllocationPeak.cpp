#include "AllocationPeak.h"

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define VELM_COUNT_ALLOCATIONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELM_COUNT_ALLOCATIONS 1
#endif
#endif

#ifdef VELM_COUNT_ALLOCATIONS
// The sanitizer runtime's allocator interface (GCC ships the runtime without this header).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                              void (*freeHook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

namespace {

std::atomic<qint64> g_current{0};
std::atomic<qint64> g_base{0};
std::atomic<qint64> g_peak{0};

#ifdef VELM_COUNT_ALLOCATIONS
void onMalloc(const volatile void*, size_t size)
{
    const qint64 now = g_current.fetch_add(qint64(size), std::memory_order_relaxed) + qint64(size);
    qint64 peak = g_peak.load(std::memory_order_relaxed);
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

void onFree(const volatile void* ptr)
{
    if (ptr)
        g_current.fetch_sub(qint64(__sanitizer_get_allocated_size(ptr)), std::memory_order_relaxed);
}

bool install()
{
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(&onMalloc, &onFree) != 0;
    return installed;
}
#endif

} // namespace

namespace AllocationPeak {

bool Available()
{
#ifdef VELM_COUNT_ALLOCATIONS
    return install();
#else
    return false;
#endif
}

void Reset()
{
    Available();
    const qint64 now = g_current.load();
    g_base = now;
    g_peak = now;
}

qint64 Peak()
{
    return g_peak.load() - g_base.load();
}

} // namespace AllocationPeak
