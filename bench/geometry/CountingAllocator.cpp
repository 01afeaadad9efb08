// The replaced global operator new and delete behind CountingAllocator.h.
// Kept apart from the code it measures so that the compiler never sees
// malloc and free paired with a new-expression.
#include "CountingAllocator.h"

#include <cstdlib>
#include <new>

namespace {

bool counting = false;
quillane::bench::AllocationCount counted;

} // namespace

namespace quillane::bench {

void StartCountingAllocations()
{
    counted = {};
    counting = true;
}

AllocationCount StopCountingAllocations()
{
    counting = false;
    return counted;
}

} // namespace quillane::bench

void* operator new(std::size_t size)
{
    if (counting) {
        counted.bytes += size;
        ++counted.blocks;
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
