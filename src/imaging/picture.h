#pragma once

// What every picture decoder shares: format sniffing, the row sink decoders
// write into and the size limits. Decoders report with a Status.

#include <cstdint>
#include <span>
#include <string>

#include "base/byte_buffer.h"
#include "imaging/decode_budget.h"
#include "base/status.h"

namespace yz::imaging {

enum class PictureFormat { Unknown, Bmp, Jpeg, Ico, Gif, Pcx, Png, Svg };

// Recognises a picture from its first bytes only; a file name is never
// consulted. kSniffBytes are enough to tell every format: an SVG's
// prologue (declaration, comments, a DOCTYPE) may run long before its <svg.
PictureFormat sniffFormat(ByteView bytes);
inline constexpr std::size_t kSniffBytes = 64 * 1024;
// Why a file that is none of them is not drawn; SVG is named only where
// this build can draw it.
const char* unknownFormatMessage();
const char* formatName(PictureFormat format);

// Straight (not premultiplied) 8-bit colour with alpha; 255 is opaque.
struct Rgba {
    std::uint8_t r, g, b, a;
};

// Headers are checked against these before anything is allocated, so a file
// that claims an enormous picture is refused instead of exhausting memory.
// Rows stream from every decoder into sinks that keep only what is drawn
// from them, so a large picture costs time in proportion to its pixels, not
// memory: 2^30 pixels (a 1200 dpi A3 scan is a quarter of that) take a few
// seconds, which whoever decodes can stop (decode_watch.h).
inline constexpr int kMaxDimension = 65535;
inline constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 30;

// Decoders hand their picture over row by row, so memory follows the size
// of the rendering target and never the size a header claims. begin() is
// called once before any row; every row 0..height-1 is then delivered exactly
// once, in whatever order the file stores them (bottom-up BMP, interlaced GIF).
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void begin(int width, int height) = 0;
    virtual void row(int y, std::span<const Rgba> pixels) = 0;

    // What this sink will keep, beyond a few rows, for a picture of width x
    // height: `picture` grows with the picture, which its file must pay for;
    // `fixed` follows only what is drawn from it (the targets' sums). The
    // decoder reserves it together with its own buffers, once, before
    // begin() (see reserveForDecode), so a sink never reserves by itself.
    struct Holding {
        std::uint64_t picture = 0;
        std::uint64_t fixed = 0;
    };
    virtual Holding holding(int /*width*/, int /*height*/) const { return {}; }

    // A sink that adds pixels up in any order (an area average) may take
    // the picture in other pieces than whole rows, so that a decoder need
    // not hold it to hand it over row by row. With takesPieces(), a decoder
    // may deliver, after begin(), every pixel exactly once in any mix of
    // row(), partialRow() and column().
    virtual bool takesPieces() const { return false; }
    // Of row y, the pixels at x = first, first + step, ... (an interlaced
    // pass of it).
    virtual void partialRow(int /*y*/, int /*first*/, int /*step*/, std::span<const Rgba> /*pixels*/) {}
    // Column x whole, top to bottom (a stored row of a picture turned a
    // quarter).
    virtual void column(int /*x*/, std::span<const Rgba> /*pixels*/) {}

    // Whether the picture is no longer wanted (a window took a newer one):
    // a decoder asks before each row it decodes, and libjpeg at each of its
    // progress calls, and then gives up at once with kStopped, so that an
    // abandoned picture neither holds its memory nor keeps a processor busy.
    // May be asked from the decoding thread only; the answer may change
    // from false to true at any time.
    virtual bool stopped() const { return false; }
};

// The reason a decode gives when its sink stopped it.
inline constexpr const char* kStopped = "stopped";

// The one reservation a decode makes: the decoder's own buffers (`own`,
// which the file must pay for, and `working`, which it need not) and what
// `sink` will keep for a width x height picture, together. Whatever `into`
// held is given back first, so a decode never waits while holding memory,
// and no set of decodes can wait on one another for ever. Fails, saying
// why, when the cost is out of proportion or beyond the whole budget.
Status reserveForDecode(MemoryReservation& into, std::uint64_t own, std::uint64_t working, const RowSink& sink,
                        int width, int height, std::uint64_t fileSize);

// True when width and height are positive, within kMaxDimension and together
// within kMaxPixels.
bool dimensionsAcceptable(std::int64_t width, std::int64_t height);

// Fails, saying so, when a width x height picture has more pixels than a
// decode on this thread may have (pixelLimit in decode_watch.h).
Status pixelsAllowed(std::uint64_t width, std::uint64_t height);

}  // namespace yz::imaging
