// One libFuzzer entry point, built once per check (FUZZ_CHECK names it), so
// every target asserts exactly what the hostile-file tests replay.

#include <cstdio>
#include <cstdlib>

#include "checks.h"
#include "imaging/decode_watch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A picture of a billion pixels is decoded in honest seconds, which under
    // the sanitizers are minutes, past the fuzzer's time for one input: the
    // pictures here are held to fewer pixels, which leaves every decoder's
    // every path within reach.
    yz::imaging::DecodeWatch watch;
    watch.maxPixels = std::uint64_t{1} << 22;
    const yz::imaging::WatchedDecode watched(watch);
    const std::string problem = yz::fuzz::FUZZ_CHECK(yz::ByteView(data, size));
    if (!problem.empty()) {
        std::fprintf(stderr, "broken promise: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
