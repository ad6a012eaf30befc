/*
 * Bounds the memory that loading and saving may take, through a per-thread hook that can refuse an
 * allocation and a process-wide limit derived from the machine's physical memory.
 */
#include "core/fontfile/vkfmemory.h"

#include <atomic>
#include <new>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace vkf {

namespace {

thread_local AllocationHook threadHook = nullptr;
// Set by a test while helper threads may load or save.
std::atomic<qint64> givenLimit{0};

constexpr qint64 MaxCustomMemory = qint64(1) << 30;
// A QImage and its private data, besides the pixels.
constexpr qint64 ImageOverhead = 256;

qint64 machineMemory()
{
#if defined(Q_OS_UNIX) && defined(_SC_PHYS_PAGES)
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf() answers -1 for what it cannot tell; the product is formed in 64 bits because a
    // long may have only 32.
    if (pages > 0 && pageSize > 0)
        return qint64(pages) * pageSize;
#endif
    return -1;
}

} // namespace

void setAllocationHook(AllocationHook hook)
{
    threadHook = hook;
}

AllocationHook allocationHook()
{
    return threadHook;
}

void checkAllocation(qint64 bytes)
{
    if (threadHook && !threadHook(bytes))
        throw std::bad_alloc();
}

AllocationHookScope::AllocationHookScope(AllocationHook hook) : previous(threadHook)
{
    threadHook = hook;
}

AllocationHookScope::~AllocationHookScope()
{
    threadHook = previous;
}

qint64 customMemoryLimit()
{
    const qint64 given = givenLimit.load();
    if (given > 0)
        return given;
    const qint64 machine = machineMemory();
    // A machine of 1.5 GB gives 768 MB, one of 2 GB or more the full cap, as does a machine whose
    // memory is unknown.
    return machine > 0 ? qMin(MaxCustomMemory, machine / 2) : MaxCustomMemory;
}

void setCustomMemoryLimit(qint64 bytes)
{
    givenLimit = bytes;
}

qint64 customImageBytes(int width, int height)
{
    // Rounded up to a multiple of four: a width of 5 takes 8 bytes, so 5 x 10 pixels count 80 +
    // 256 = 336.
    const qint64 line = (qint64(qMax(width, 0)) + 3) / 4 * 4;
    return line * qMax(height, 0) + ImageOverhead;
}

} // namespace vkf
