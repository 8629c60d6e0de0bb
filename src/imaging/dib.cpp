/*
 * Reads a DIB info header into a DibHeader, checks its bit count and compression to build a
 * DibPixelFormat, fills that format's colour table, and converts stored rows into RGBA pixels with
 * it. parseDibHeader comes first: its compression, bit count and masks drive makeDibPixelFormat,
 * whose bitCount, bitfields flag, channels and palette then pick each branch of decodeDibRow.
 * Callers locate rows with dibRowStride and dibRowPixelBytes before handing each one to
 * decodeDibRow.
 */
#include "imaging/dib.h"

#include <bit>
#include <string>

#include "imaging/byte_reader.h"

namespace yz::imaging {

namespace {

// Compression codes mean different things in the two families: OS/2 2.x
// reuses 3 and 4 for Huffman 1D and RLE24, where Windows has BI_BITFIELDS
// and BI_JPEG.
const char* windowsCompressionName(std::uint32_t code) {
    switch (code) {
        case 0: return "none";
        case 1: return "RLE8";
        case 2: return "RLE4";
        case 3: return "BITFIELDS";
        case 4: return "JPEG";
        case 5: return "PNG";
        case 6: return "ALPHABITFIELDS";
        case 11: case 12: case 13: return "CMYK";
    }
    return "unknown";
}

const char* os2CompressionName(std::uint32_t code) {
    switch (code) {
        case 0: return "none";
        case 1: return "RLE8";
        case 2: return "RLE4";
        case 3: return "Huffman 1D";
        case 4: return "RLE24";
    }
    return "unknown";
}

ChannelMask channelFromMask(std::uint32_t mask) {
    ChannelMask c;
    // A zero mask keeps shift and bits at 0, so extract returns 0 for that channel.
    c.mask = mask;
    if (mask != 0) {
        c.shift = std::countr_zero(mask);
        c.bits = std::popcount(mask);
    }
    return c;
}

bool contiguous(std::uint32_t mask) {
    if (mask == 0) return true;
    const std::uint64_t shifted = mask >> std::countr_zero(mask);
    // With the trailing zeros shifted out, a contiguous run of ones plus 1 shares no bit with it:
    // 0x0F0 gives 0xF & 0x10 = 0, but 0x0B0 gives 0xB & 0xC = 0x8, a gap. The 64-bit value keeps
    // 0xFFFFFFFF + 1 from wrapping.
    return (shifted & (shifted + 1)) == 0;
}

}  // namespace

Result<DibHeader> parseDibHeader(ByteView dib) {
    using Parsed = Result<DibHeader>;
    DibHeader h;
    ByteReader in(dib);
    h.size = in.u32(0);
    if (in.failed()) return Parsed::failure("header cut short");
    switch (h.size) {
        case 12: case 16: case 40: case 52: case 56: case 64: case 108: case 124: break;
        default: return Parsed::failure("unknown header size " + std::to_string(h.size));
    }
    // The whole declared header must be present before its fields are read; the masks read past a
    // 40-byte header are checked separately.
    if (!in.contains(0, h.size)) return Parsed::failure("header cut short");
    // The colour table follows the header unless BITFIELDS masks come after a 40-byte header.
    h.paletteOffset = h.size;

    if (h.size == 12) {
        // OS/2 1.x: unsigned 16-bit sizes, so always bottom-up; no
        // compression field; colour table entries of 3 bytes.
        h.width = in.u16(4);
        h.height = in.u16(6);
        h.planes = in.u16(8);
        h.bitCount = in.u16(10);
        h.paletteEntrySize = 3;
        // The OS/2 1.x header leaves compression at Rgb and colorsUsed at 0, so the caller bounds
        // the table by where the pixels start.
        return {h, {}};
    }

    h.width = in.i32(4);
    h.height = in.i32(8);
    h.planes = in.u16(12);
    h.bitCount = in.u16(14);
    const bool os2 = h.size == 16 || h.size == 64;
    // The OS/2 2.x header may be cut after any field; those left out are 0.
    const std::uint32_t code = h.size >= 20 ? in.u32(16) : 0;
    // colorsUsed sits at offset 32 and is read only when the header reaches that far.
    h.colorsUsed = h.size >= 36 ? in.u32(32) : 0;
    // The name follows the header's family, so messages match what the code means there.
    h.compressionName = os2 ? os2CompressionName(code) : windowsCompressionName(code);
    switch (code) {
        case 0: h.compression = DibCompression::Rgb; break;
        case 1: h.compression = DibCompression::Rle8; break;
        case 2: h.compression = DibCompression::Rle4; break;
        // In OS/2 2.x, code 3 is Huffman 1D and code 6 is not defined; both become Other and are
        // refused later.
        case 3: h.compression = os2 ? DibCompression::Other : DibCompression::Bitfields; break;
        case 6: h.compression = os2 ? DibCompression::Other : DibCompression::AlphaBitfields; break;
        default: h.compression = DibCompression::Other; break;
    }

    if (h.compression == DibCompression::Bitfields || h.compression == DibCompression::AlphaBitfields) {
        // The 40-byte header has no room for the masks: they follow it (three,
        // or four with alpha), and the colour table (if any) follows them.
        if (h.size == 40) h.paletteOffset = h.compression == DibCompression::Bitfields ? 52 : 56;
        // For headers of 52 bytes or more the masks lie inside the header at offset 40; only red,
        // green and blue are read.
        for (int i = 0; i < 3; ++i) h.masks[i] = in.u32(40 + 4 * i);
        if (in.failed()) return Parsed::failure("bitfield masks cut short");
    }
    return {h, {}};
}

std::uint32_t paletteCapacity(int bitCount) {
    switch (bitCount) {
        case 1: return 2;
        case 4: return 16;
        case 8: return 256;
    }
    return 0;
}

std::uint64_t dibRowStride(std::int64_t width, int bitCount) {
    // Bits per row rounded up to 32 and given in bytes: width 3 at 24 bits gives (72 + 31) / 32 *
    // 4 = 12, against 9 pixel bytes from dibRowPixelBytes.
    return (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bitCount) + 31) / 32 * 4;
}

std::uint64_t dibRowPixelBytes(std::int64_t width, int bitCount) {
    return (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bitCount) + 7) / 8;
}

std::uint8_t ChannelMask::extract(std::uint32_t pixel) const {
    if (bits == 0) return 0;
    const std::uint32_t v = (pixel & mask) >> shift;
    // Wider channels keep their top 8 bits: a 10-bit value drops its 2 low bits.
    if (bits >= 8) return static_cast<std::uint8_t>(v >> (bits - 8));
    // Fewer than 8 bits: stretch so that the largest value is 255.
    const std::uint32_t max = (1u << bits) - 1;
    // Rounded scaling to 0..255: with 5 bits, max is 31, so 31 gives 7920 / 31 = 255 and 16 gives
    // 4095 / 31 = 132.
    return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
}

Result<DibPixelFormat> makeDibPixelFormat(const DibHeader& h) {
    using Made = Result<DibPixelFormat>;
    DibPixelFormat format;
    // Indices that the file's table does not cover draw opaque black.
    format.palette.fill(Rgba{0, 0, 0, 255});
    format.bitCount = h.bitCount;
    const std::string bits = std::to_string(h.bitCount);
    switch (h.compression) {
        case DibCompression::Rgb:
            switch (h.bitCount) {
                case 1: case 4: case 8: case 24: case 32: return {format, {}};
                case 16:
                    // Plain 16-bit pixels are 5-5-5 with the top bit unused.
                    for (int i = 0; i < 3; ++i) format.channels[i] = channelFromMask(0x7C00u >> (5 * i));
                    format.bitfields = true;
                    return {format, {}};
            }
            return Made::failure(bits + " bits per pixel not supported");
        case DibCompression::Bitfields:
        case DibCompression::AlphaBitfields:
            if (h.bitCount != 16 && h.bitCount != 32)
                return Made::failure(bits + "-bit " + h.compressionName + " not supported");
            for (int i = 0; i < 3; ++i) {
                if (!contiguous(h.masks[i])) return Made::failure("bitfield mask with gaps");
                format.channels[i] = channelFromMask(h.masks[i]);
            }
            format.bitfields = true;
            return {format, {}};
        case DibCompression::Rle8:
        case DibCompression::Rle4:
            if (h.bitCount != (h.compression == DibCompression::Rle8 ? 8 : 4))
                return Made::failure(bits + "-bit " + h.compressionName + " not supported");
            return {format, {}};
        case DibCompression::Other: break;
    }
    return Made::failure(std::string(h.compressionName) + " compression not supported");
}

void readDibPalette(ByteView bytes, std::uint64_t offset, std::uint32_t count, std::uint32_t entrySize,
                    std::array<Rgba, 256>& palette) {
    ByteReader in(bytes);
    // The count is clamped so that no write goes past the 256 entries.
    if (count > palette.size()) count = palette.size();
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t at = offset + std::uint64_t{i} * entrySize;
        // Entries lie at rising offsets, so the first one outside the bytes ends the reading and
        // leaves the rest as they were.
        if (!in.contains(at, 3)) break;
        // Entries are stored blue, green, red; a fourth byte, when present, is skipped.
        palette[i] = Rgba{in.u8(at + 2), in.u8(at + 1), in.u8(at), 255};
    }
}

bool decodeDibRow(const DibPixelFormat& f, ByteView row, std::span<Rgba> out) {
    const std::size_t w = out.size();
    // The length check happens before anything is written, so a short row leaves out untouched.
    if (row.size() < dibRowPixelBytes(static_cast<std::int64_t>(w), f.bitCount)) return false;
    const std::uint8_t* p = row.data();
    switch (f.bitCount) {
        case 1:
            // The first pixel is the byte's most significant bit.
            for (std::size_t x = 0; x < w; ++x) out[x] = f.palette[(p[x >> 3] >> (7 - (x & 7))) & 1];
            return true;
        case 4:
            // The high nibble holds the first of the two pixels.
            for (std::size_t x = 0; x < w; ++x) out[x] = f.palette[(p[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F];
            return true;
        case 8:
            for (std::size_t x = 0; x < w; ++x) out[x] = f.palette[p[x]];
            return true;
        case 16:
            for (std::size_t x = 0; x < w; ++x, p += 2) {
                const std::uint32_t v = p[0] | p[1] << 8;
                out[x] = Rgba{f.channels[0].extract(v), f.channels[1].extract(v), f.channels[2].extract(v), 255};
            }
            return true;
        case 24:
            for (std::size_t x = 0; x < w; ++x, p += 3) out[x] = Rgba{p[2], p[1], p[0], 255};
            return true;
        case 32:
            if (f.bitfields) {
                for (std::size_t x = 0; x < w; ++x, p += 4) {
                    // The cast keeps a top byte of 128 or more from shifting into a signed int's
                    // sign bit.
                    const std::uint32_t v = p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
                    out[x] = Rgba{f.channels[0].extract(v), f.channels[1].extract(v), f.channels[2].extract(v), 255};
                }
            } else {
                for (std::size_t x = 0; x < w; ++x, p += 4)
                    out[x] = Rgba{p[2], p[1], p[0], f.fourthByteIsAlpha ? p[3] : std::uint8_t{255}};
            }
            return true;
    }
    // A bit count outside 1, 4, 8, 16, 24 and 32 converts nothing and reports failure.
    return false;
}

}  // namespace yz::imaging
