#pragma once

#include <QtGlobal>

namespace vkf {

// Every large allocation of saving and loading asks here first; a test sets
// a hook that refuses, to see an allocation fail where it would on a
// machine short of memory. The hook is the calling thread's own, and the
// helper threads of a save that it makes ask it too; a warm-up's threads,
// drawing for no save, never do.
using AllocationHook = bool (*)(qint64 bytes);
void setAllocationHook(AllocationHook hook);
AllocationHook allocationHook();
// Throws std::bad_alloc when the hook refuses.
void checkAllocation(qint64 bytes);

// Gives the calling thread a hook while it lives, and back the one it had.
class AllocationHookScope
{
public:
    explicit AllocationHookScope(AllocationHook hook);
    ~AllocationHookScope();
    AllocationHookScope(const AllocationHookScope &) = delete;
    AllocationHookScope &operator=(const AllocationHookScope &) = delete;

private:
    AllocationHook previous;
};

// What the custom images of a load may take: 1 GB, or half of the machine's
// memory when that is less. A positive limit given replaces it (for tests);
// zero restores it.
qint64 customMemoryLimit();
void setCustomMemoryLimit(qint64 bytes);

// The memory one custom image of width x height holds: 8-bit gray, each
// line padded to four bytes, and the image's own bookkeeping.
qint64 customImageBytes(int width, int height);

} // namespace vkf
