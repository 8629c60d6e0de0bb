/*
 * Keeps each thread's current watch in a thread-local pointer that WatchedDecode sets and
 * restores, so nested watches stack. The decoder-side functions read it and fall back to the sink
 * alone, or to kMaxPixels, when no watch is set.
 */
#include "imaging/decode_watch.h"


namespace yz::imaging {

namespace {

thread_local DecodeWatch* current = nullptr;

}  // namespace

WatchedDecode::WatchedDecode(DecodeWatch& watch) : previous_(current) { current = &watch; }

WatchedDecode::~WatchedDecode() { current = previous_; }

bool decodeStopped(const RowSink& sink, std::uint64_t done, std::uint64_t total) {
    DecodeWatch* const watch = current;
    if (watch != nullptr) {
        watch->done.store(done, std::memory_order_relaxed);
        watch->total.store(total, std::memory_order_relaxed);
    }
    return decodeStopped(sink);
}

bool decodeStopped(const RowSink& sink) {
    const DecodeWatch* const watch = current;
    return (watch != nullptr && watch->stop.load(std::memory_order_relaxed)) || sink.stopped();
}

Status stoppedDecode() { return Status::failure(kStopped); }

std::uint64_t pixelLimit() {
    const DecodeWatch* const watch = current;
    // A cap of 0, or one above kMaxPixels, leaves the formats' own limit.
    if (watch == nullptr || watch->maxPixels == 0 || watch->maxPixels > kMaxPixels) return kMaxPixels;
    return watch->maxPixels;
}

}  // namespace yz::imaging
