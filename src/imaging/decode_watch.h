#pragma once

// Watching a decode from outside: stopping it, seeing how far it has come,
// and holding it to fewer pixels than the formats allow.
//
// Whoever starts a decode puts a watch on the thread that runs it, for as
// long as a WatchedDecode lives there, so the layers in between (the
// picture box's drawing, the converter's sizes) pass nothing along. The
// decoders look at it between rows, and inside any longer stretch of work
// at least every few milliseconds, so a stop takes effect at once.

#include <atomic>
#include <cstdint>

#include "base/status.h"
#include "imaging/picture.h"

namespace yz::imaging {

struct DecodeWatch {
    // Set from any thread; the decode then fails as stopped, having
    // delivered some rows or none.
    std::atomic<bool> stop{false};
    // The most pixels a picture may have; above it a picture is refused
    // before anything is decoded. 0 leaves the formats' own limit.
    std::uint64_t maxPixels = 0;
    // How far the decode running now has come, in units of its own: done
    // of total. Both are 0 until a decode has begun.
    std::atomic<std::uint64_t> done{0};
    std::atomic<std::uint64_t> total{0};
};

// Puts `watch` on this thread for the life of this object; the watch that
// was there before comes back after it.
class WatchedDecode {
public:
    explicit WatchedDecode(DecodeWatch& watch);
    ~WatchedDecode();
    WatchedDecode(const WatchedDecode&) = delete;
    WatchedDecode& operator=(const WatchedDecode&) = delete;

private:
    DecodeWatch* previous_;
};

// For the decoders: whether this thread's decode has been stopped, by its
// watch or by the sink it delivers to (RowSink::stopped), after telling
// the watch that `done` of `total` units are done.
bool decodeStopped(const RowSink& sink, std::uint64_t done, std::uint64_t total);
// The same without news of progress.
bool decodeStopped(const RowSink& sink);
// What a decoder returns once stopped: kStopped.
Status stoppedDecode();

// The most pixels a picture decoded on this thread may have: the watch's
// cap when it has one below the formats' own limit, else that limit.
std::uint64_t pixelLimit();

}  // namespace yz::imaging
