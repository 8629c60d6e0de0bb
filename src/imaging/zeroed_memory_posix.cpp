// Zeroed memory on Linux and other POSIX systems: fresh anonymous pages,
// large ones where the kernel lends them on request.

#include <sys/mman.h>

#include <cstdint>

#include "imaging/zeroed_memory.h"

namespace yz::imaging {

ZeroedMemory takeZeroedMemory(std::size_t bytes) {
    // A large page backs only a range aligned to its size: one more is
    // mapped and the bytes start at the first boundary inside.
    constexpr std::size_t kLargePage = std::size_t{2} << 20;
    if (bytes == 0) bytes = 1;
    const bool large = bytes >= kLargePage / 2;
    ZeroedMemory memory;
    memory.length = bytes + (large ? kLargePage : 0);
    void* mapping = ::mmap(nullptr, memory.length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return {};
    memory.mapping = mapping;
    auto address = reinterpret_cast<std::uintptr_t>(mapping);
    if (large) {
        address += (kLargePage - address % kLargePage) % kLargePage;
        ::madvise(reinterpret_cast<void*>(address), bytes, MADV_HUGEPAGE);  // a hint only
    }
    memory.base = reinterpret_cast<void*>(address);
    return memory;
}

void giveZeroedMemoryBack(const ZeroedMemory& memory) {
    if (memory.mapping != nullptr) ::munmap(memory.mapping, memory.length);
}

}  // namespace yz::imaging
