// BMP files: a 14-byte file header, a DIB info header, an optional colour
// table and the pixels, stored as rows or run-length encoded. Only the pixel
// offset is taken from the file header; its size and reserved fields are
// often wrong and nothing here needs them.

#include <algorithm>
#include <vector>

#include "imaging/byte_reader.h"
#include "imaging/decode_watch.h"
#include "imaging/decoders.h"
#include "imaging/dib.h"

namespace yz::imaging {

namespace {

constexpr std::uint64_t kFileHeaderSize = 14;

Status fail(const std::string& why) { return Status::failure("bmp: " + why); }

// What pixels an RLE stream skips (by a delta, an early end of line or of
// the bitmap) show: nothing, so the background shows through.
constexpr Rgba kSkipped{0, 0, 0, 0};

// Codes read between two looks at the decode's watch: a stream of codes
// that draw nothing (empty deltas) finishes no line for a long while.
constexpr unsigned kCodesBetweenLooks = 1u << 16;

// RLE8 and RLE4: pairs of bytes. A first byte n > 0 is a run of n pixels
// from the indices in the second byte (RLE4: its two nibbles in turn). A
// first byte 0 is an escape: 0 ends the line, 1 ends the bitmap, 2 moves
// right and up by the next two bytes, and 3..255 is that many stored indices
// padded to an even number of bytes. Lines are stored bottom-up and come out
// in that order, each once it is done, so nothing is buffered but the line.
//
// Runs past the right edge are clipped: a run never wraps into the next
// line. Moves past the top end the picture. A stream that runs out before
// its last line is refused as cut short.
Status decodeRle(ByteView data, const DibPixelFormat& format, bool rle4, int width, int height, RowSink& sink) {
    std::vector<Rgba> line(static_cast<std::size_t>(width), kSkipped);
    int x = 0;     // kept at most width: all positions past the edge clip alike
    int done = 0;  // lines finished, counted from the bottom
    bool stopped = false;
    const auto finishLine = [&] {
        stopped = stopped || decodeStopped(sink, std::uint64_t(done), std::uint64_t(height));
        sink.row(height - 1 - done, line);
        std::fill(line.begin(), line.end(), kSkipped);
        ++done;
        x = 0;
    };
    const auto put = [&](std::uint8_t index) {
        if (x < width) line[static_cast<std::size_t>(x++)] = format.palette[index];
    };

    sink.begin(width, height);
    std::size_t at = 0;
    unsigned codes = 0;
    while (done < height) {
        if (stopped || (++codes % kCodesBetweenLooks == 0 && decodeStopped(sink))) return stoppedDecode();
        if (!rangeInside(at, 2, data.size())) {
            // Only the last line's closing code may be missing.
            if (done == height - 1 && x == width) break;
            return fail("pixel data cut short");
        }
        const std::uint8_t first = data[at], second = data[at + 1];
        at += 2;
        if (first > 0) {
            for (int i = 0; i < first && x < width; ++i)
                put(rle4 ? ((i & 1) ? second & 0x0F : second >> 4) : second);
            continue;
        }
        switch (second) {
            case 0: finishLine(); break;
            case 1:
                while (done < height && !stopped) finishLine();
                return stopped ? stoppedDecode() : Status{};
            case 2: {
                if (!rangeInside(at, 2, data.size())) return fail("pixel data cut short");
                const int right = data[at], up = data[at + 1];
                at += 2;
                const int column = std::min(x + right, width);
                for (int i = 0; i < up && done < height && !stopped; ++i) finishLine();
                x = column;
                break;
            }
            default: {
                const std::size_t stored = rle4 ? (second + 1u) / 2 : second;
                const std::size_t padded = (stored + 1) & ~std::size_t{1};
                if (!rangeInside(at, padded, data.size())) return fail("pixel data cut short");
                for (int i = 0; i < second && x < width; ++i) {
                    const std::uint8_t b = data[at + (rle4 ? i / 2 : i)];
                    put(rle4 ? ((i & 1) ? b & 0x0F : b >> 4) : b);
                }
                at += padded;
                break;
            }
        }
    }
    if (done < height) finishLine();
    return stopped ? Status::failure(kStopped) : Status{};
}

}  // namespace

Status decodeBmp(ByteView file, RowSink& sink) {
    ByteReader in(file);
    if (in.u8(0) != 'B' || in.u8(1) != 'M') return fail("not a BM file");
    const std::uint64_t pixelOffset = in.u32(10);
    if (in.failed()) return fail("file header cut short");

    const Result<DibHeader> parsed = parseDibHeader(file.subspan(kFileHeaderSize));
    if (!parsed.ok()) return fail(parsed.error);
    const DibHeader& h = parsed.value;
    if (h.planes != 1) return fail("plane count is not 1");
    const bool topDown = h.height < 0;
    const std::int64_t rows = topDown ? -h.height : h.height;
    if (!dimensionsAcceptable(h.width, rows)) return fail("unsupported dimensions");

    Result<DibPixelFormat> made = makeDibPixelFormat(h);
    if (!made.ok()) return fail(made.error);
    DibPixelFormat& format = made.value;
    // A 32-bit BMP is drawn opaque, whatever its fourth bytes hold: for
    // BI_RGB they are documented as unused (and often garbage), and GDI,
    // which draws picture boxes, ignores an alpha mask too (that of
    // BI_ALPHABITFIELDS included, and of 16-bit pixels alike).
    format.fourthByteIsAlpha = false;

    const std::uint64_t paletteStart = kFileHeaderSize + h.paletteOffset;
    if (pixelOffset < paletteStart) return fail("pixel data offset points into the headers");
    if (const std::uint32_t capacity = paletteCapacity(h.bitCount); capacity != 0) {
        std::uint64_t count = h.colorsUsed == 0 ? capacity : std::min(h.colorsUsed, capacity);
        // The table can be shorter than the count says (OS/2 1.x headers
        // have no count at all); where the pixels start bounds it. Indices
        // past its end draw black.
        count = std::min<std::uint64_t>(count, (pixelOffset - paletteStart) / h.paletteEntrySize);
        readDibPalette(file, paletteStart, static_cast<std::uint32_t>(count), h.paletteEntrySize, format.palette);
    }

    const int width = static_cast<int>(h.width);
    const int height = static_cast<int>(rows);
    MemoryReservation memory;
    if (Status reserved = reserveForDecode(memory, 0, 0, sink, width, height, file.size()); !reserved.ok())
        return fail(reserved.error);
    if (h.compression == DibCompression::Rle8 || h.compression == DibCompression::Rle4) {
        // Runs are laid out from the bottom line up; a top-down RLE bitmap is
        // not defined.
        if (topDown) return fail("top-down RLE");
        if (pixelOffset > file.size()) return fail("pixel data cut short");
        return decodeRle(file.subspan(pixelOffset), format, h.compression == DibCompression::Rle4, width, height, sink);
    }

    // The padding after the last row is not required: some writers leave it
    // out. Every byte that carries a pixel must be there; a cut-off file is
    // refused rather than drawn with made-up rows.
    const std::uint64_t stride = dibRowStride(h.width, h.bitCount);
    const std::uint64_t pixelBytes = dibRowPixelBytes(h.width, h.bitCount);
    if (!rangeInside(pixelOffset, stride * static_cast<std::uint64_t>(rows - 1) + pixelBytes, file.size()))
        return fail("pixel data cut short");

    sink.begin(width, height);
    std::vector<Rgba> line(static_cast<std::size_t>(width));
    for (int i = 0; i < height; ++i) {
        if (decodeStopped(sink, std::uint64_t(i), std::uint64_t(height))) return stoppedDecode();
        const ByteView stored = in.span(pixelOffset + stride * static_cast<std::uint64_t>(i), pixelBytes);
        if (!decodeDibRow(format, stored, line)) return fail("pixel data cut short");
        sink.row(topDown ? i : height - 1 - i, line);
    }
    return Status{};
}

}  // namespace yz::imaging
