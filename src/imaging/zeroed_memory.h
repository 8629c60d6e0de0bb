#pragma once

// Large zeroed memory straight from the system, in large pages where it has
// them, and given straight back: for the renderer's sums and the converter's
// picture files. The system's own calls are in zeroed_memory_posix.cpp and
// zeroed_memory_windows.cpp.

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
