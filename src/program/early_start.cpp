#include "program/early_start.h"

#include <cstddef>
#include <cstdlib>
#include <system_error>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(YZICON_HAVE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

namespace yz::program {

namespace {

// What the first window takes from the heap, both CJK faces' tables
// included, with room to spare.
constexpr std::size_t kReadyBytes = std::size_t{4} << 20;

// The helper's work. ready, when there is one, is the helper's alone until
// finish() frees it.
void workAhead(void* ready) {
#if defined(YZICON_HAVE_FONTCONFIG)
    FcInit();
#endif
    if (ready == nullptr) return;
    // One write a page faults it in, at the smallest page size there is.
    auto* bytes = static_cast<volatile unsigned char*>(ready);
    for (std::size_t at = 0; at < kReadyBytes; at += 4096) bytes[at] = 0;
}

}  // namespace

EarlyStart::EarlyStart() {
#if defined(__GLIBC__)
    // FreeType's tables for a CJK face run to a few hundred KiB each. glibc
    // would map each one afresh; taken from the heap instead, they land in
    // the memory made ready here. The heap keeps what is freed, up to a
    // limit, rather than giving it back and faulting it in again.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(2 * kReadyBytes));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(4 * kReadyBytes));
    ready_ = std::malloc(kReadyBytes);
#endif
    try {
        helper_ = std::thread(workAhead, ready_);
    } catch (const std::system_error&) {
        // Without a thread to spare, the start-up only misses its head start.
        finish();
    }
}

EarlyStart::~EarlyStart() { finish(); }

void EarlyStart::finish() {
    if (helper_.joinable()) helper_.join();
    std::free(ready_);
    ready_ = nullptr;
}

}  // namespace yz::program
