// The start-up's early helper: the heap memory it makes ready is where the
// first window's large allocations land, without a page fault for each page.

#include "program/early_start.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <vector>

namespace {

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// As FreeType opening a CJK face: a dozen tables of a few hundred KiB, each
// written through. Returns the page faults that took.
[[maybe_unused]] long faultsOfFaceTables(std::vector<void*>& kept) {
    constexpr std::size_t kTable = 256 << 10;
    const long before = minorFaults();
    for (int i = 0; i < 12; ++i) {
        auto* table = static_cast<unsigned char*>(std::malloc(kTable));
        for (std::size_t at = 0; at < kTable; at += 4096) table[at] = 1;
        kept.push_back(table);
    }
    return minorFaults() - before;
}

TEST(EarlyStart, FaceTablesLandInMemoryAlreadyFaultedIn) {
#if defined(__SANITIZE_ADDRESS__) || !defined(__GLIBC__)
    GTEST_SKIP() << "needs glibc's own allocator";
#else
    constexpr long kPages = 12 * (256 << 10) / 4096;
    std::vector<void*> tables;
    const long untouched = faultsOfFaceTables(tables);
    for (void* table : tables) std::free(table);
    tables.clear();
    if (untouched < kPages / 2) GTEST_SKIP() << "this system faults in " << untouched << " of " << kPages
                                             << " fresh pages (huge pages?); nothing to compare with";

    yz::program::EarlyStart early;
    early.finish();
    early.finish();  // a second call finds nothing left to do
    const long ready = faultsOfFaceTables(tables);
    for (void* table : tables) std::free(table);
    EXPECT_LT(ready, kPages / 8) << "without the early start-up: " << untouched;
#endif
}

}  // namespace
