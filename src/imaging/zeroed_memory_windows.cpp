// Zeroed memory on Windows: calloc, whose large blocks come zeroed from the
// system.

#include <cstdlib>

#include "imaging/zeroed_memory.h"

namespace yz::imaging {

ZeroedMemory takeZeroedMemory(std::size_t bytes) {
    void* block = std::calloc(bytes == 0 ? 1 : bytes, 1);
    return {block, block, bytes};
}

void giveZeroedMemoryBack(const ZeroedMemory& memory) { std::free(memory.mapping); }

}  // namespace yz::imaging
