// Pages for picture files on POSIX systems, large ones where Linux has them.

#include <sys/mman.h>

#include "convert/pages.h"

namespace yz::convert {

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

}  // namespace

Pages takePages(std::size_t capacity) {
    // A large page can only back a range that starts on a 2 MiB boundary,
    // which an ordinary mapping need not: map one large page more and start
    // at the first boundary inside.
    const bool large = capacity >= kLargePage;
    const std::size_t length = capacity + (large ? kLargePage : 0);
    if (length < capacity) return {};
    void* mapping = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return {};
    auto* base = static_cast<std::uint8_t*>(mapping);
    if (large) {
        const auto address = reinterpret_cast<std::uintptr_t>(base);
        base += (kLargePage - address % kLargePage) % kLargePage;
        // Only a hint: without large pages the memory works the same.
        ::madvise(base, capacity, MADV_HUGEPAGE);
    }
    return {base, mapping, length};
}

void givePagesBack(const Pages& pages) {
    if (pages.mapping) ::munmap(pages.mapping, pages.length);
}

}  // namespace yz::convert
