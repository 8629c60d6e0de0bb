#pragma once

// Memory for one picture file taken straight from the system in whole
// pages, and given straight back, instead of from the heap. Each system's
// calls are in pages_posix.cpp or pages_windows.cpp.

#include <cstddef>
#include <cstdint>

namespace yz::convert {

struct Pages {
    std::uint8_t* base = nullptr;  // where the room asked for starts; null when none could be had
    void* mapping = nullptr;       // what to give back, and its length
    std::size_t length = 0;
};

// Room for capacity bytes; on failure base is null and errno says why.
Pages takePages(std::size_t capacity);
void givePagesBack(const Pages& pages);

}  // namespace yz::convert
