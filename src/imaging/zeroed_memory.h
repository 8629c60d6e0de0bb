#pragma once

// Large zeroed memory for the renderer's sums, from the system's own calls:
// zeroed_memory_posix.cpp or zeroed_memory_windows.cpp.

#include <cstddef>

namespace yz::imaging {

struct ZeroedMemory {
    void* base = nullptr;     // where the bytes start; null when none could be had
    void* mapping = nullptr;  // what to give back
    std::size_t length = 0;
};

// At least `bytes` zero bytes, in large pages where the system has them.
ZeroedMemory takeZeroedMemory(std::size_t bytes);
void giveZeroedMemoryBack(const ZeroedMemory& memory);

}  // namespace yz::imaging
