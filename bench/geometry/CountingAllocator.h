// Counting what operator new is asked for, to measure the memory a piece of
// work allocates. One thread only.
#pragma once

#include <cstddef>

namespace quillane::bench {

struct AllocationCount {
    std::size_t bytes = 0;
    std::size_t blocks = 0;
};

// Starts counting from zero.
void StartCountingAllocations();
// Stops counting and answers what was allocated since the start.
AllocationCount StopCountingAllocations();

} // namespace quillane::bench
