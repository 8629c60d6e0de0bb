// Pages for picture files on Windows.

#include <windows.h>

#include <cerrno>

#include "convert/pages.h"

namespace yz::convert {

// Large pages on Windows need a privilege an ordinary user lacks, so these
// are ordinary pages, committed at once.
Pages takePages(std::size_t capacity) {
    if (capacity == 0) capacity = 1;
    void* mapping = ::VirtualAlloc(nullptr, capacity, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (mapping == nullptr) {
        errno = ENOMEM;
        return {};
    }
    return {static_cast<std::uint8_t*>(mapping), mapping, capacity};
}

void givePagesBack(const Pages& pages) {
    if (pages.mapping) ::VirtualFree(pages.mapping, 0, MEM_RELEASE);
}

}  // namespace yz::convert
