#include "program/early_start.h"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(YZICON_HAVE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

namespace yz::program {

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
    helper_ = std::thread([this] {
#if defined(YZICON_HAVE_FONTCONFIG)
        FcInit();
#endif
#if defined(__GLIBC__)
        // One write a page faults it in, at the smallest page size there
        // is. The block is the helper's alone until finish() frees it.
        if (ready_ != nullptr) {
            auto* bytes = static_cast<volatile unsigned char*>(ready_);
            for (std::size_t at = 0; at < kReadyBytes; at += 4096) bytes[at] = 0;
        }
#endif
    });
}

EarlyStart::~EarlyStart() { finish(); }

void EarlyStart::finish() {
    if (helper_.joinable()) helper_.join();
    std::free(ready_);
    ready_ = nullptr;
}

}  // namespace yz::program
