#pragma once

// Hand-made PNG files: every colour type, bit depth and both interlace
// methods, written here sample by sample with zlib so that a test states its
// picture exactly and can break any chunk it likes.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/byte_buffer.h"

namespace yz::imaging::test {

enum PngColour : std::uint8_t { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgbAlpha = 6 };

inline int channelsOf(std::uint8_t colourType) {
    switch (colourType) {
        case kRgb: return 3;
        case kGreyAlpha: return 2;
        case kRgbAlpha: return 4;
    }
    return 1;
}

inline void appendBigEndian32(ByteBuffer& b, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
}

// One chunk: length, type, data and the CRC over type and data.
inline ByteBuffer pngChunk(const char (&type)[5], ByteView data) {
    ByteBuffer b;
    appendBigEndian32(b, static_cast<std::uint32_t>(data.size()));
    b.insert(b.end(), type, type + 4);
    b.insert(b.end(), data.begin(), data.end());
    const uLong crc = crc32(crc32(0, nullptr, 0), b.data() + 4, static_cast<uInt>(b.size() - 4));
    appendBigEndian32(b, static_cast<std::uint32_t>(crc));
    return b;
}
inline void appendPngChunk(ByteBuffer& b, const char (&type)[5], ByteView data) {
    const ByteBuffer chunk = pngChunk(type, data);
    b.insert(b.end(), chunk.begin(), chunk.end());
}

// A picture as samples: `samples` holds width * height * channels values,
// row by row, each within the bit depth.
struct PngPicture {
    std::uint32_t width = 1, height = 1;
    std::uint8_t bitDepth = 8;
    std::uint8_t colourType = kRgbAlpha;
    bool interlaced = false;
    std::vector<std::uint16_t> samples;
    ByteBuffer palette;       // PLTE data: 3 bytes an entry
    ByteBuffer transparency;  // tRNS data, if not empty
};

// Samples packed as a PNG row stores them: big-endian at 16 bits, high bits
// first below 8.
inline void packSamples(const std::vector<std::uint16_t>& samples, int depth, ByteBuffer& out) {
    if (depth == 16) {
        for (std::uint16_t s : samples) {
            out.push_back(static_cast<std::uint8_t>(s >> 8));
            out.push_back(static_cast<std::uint8_t>(s));
        }
        return;
    }
    int used = 0;
    std::uint8_t byte = 0;
    for (std::uint16_t s : samples) {
        byte = static_cast<std::uint8_t>(byte | (s & ((1 << depth) - 1)) << (8 - depth - used));
        used += depth;
        if (used == 8) out.push_back(byte), byte = 0, used = 0;
    }
    if (used > 0) out.push_back(byte);
}

// The filtered, not yet compressed image data: every row with filter type 0
// (none), in Adam7's seven passes when interlaced.
inline ByteBuffer pngScanlines(const PngPicture& p) {
    const int channels = channelsOf(p.colourType);
    struct Pass {
        std::uint32_t x0, y0, dx, dy;
    };
    const std::vector<Pass> passes = p.interlaced ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8},
                                                                       {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2},
                                                                       {0, 1, 1, 2}}
                                                  : std::vector<Pass>{{0, 0, 1, 1}};
    ByteBuffer out;
    for (const Pass& pass : passes) {
        for (std::uint32_t y = pass.y0; y < p.height; y += pass.dy) {
            if (pass.x0 >= p.width) break;
            std::vector<std::uint16_t> row;
            for (std::uint32_t x = pass.x0; x < p.width; x += pass.dx)
                for (int c = 0; c < channels; ++c) row.push_back(p.samples[(std::size_t{y} * p.width + x) * channels + c]);
            out.push_back(0);
            packSamples(row, p.bitDepth, out);
        }
    }
    return out;
}

inline ByteBuffer zlibCompressed(ByteView raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    ByteBuffer out(size);
    compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6);
    out.resize(size);
    return out;
}

inline ByteBuffer ihdrData(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colour,
                           bool interlaced) {
    ByteBuffer b;
    appendBigEndian32(b, width);
    appendBigEndian32(b, height);
    b.push_back(depth);
    b.push_back(colour);
    b.push_back(0);  // compression
    b.push_back(0);  // filter method
    b.push_back(interlaced ? 1 : 0);
    return b;
}

inline const ByteBuffer kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The whole file: signature, IHDR, PLTE, tRNS, one IDAT, IEND.
inline ByteBuffer pngFile(const PngPicture& p) {
    ByteBuffer file = kPngSignature;
    auto add = [&](const ByteBuffer& chunk) { file.insert(file.end(), chunk.begin(), chunk.end()); };
    add(pngChunk("IHDR", ihdrData(p.width, p.height, p.bitDepth, p.colourType, p.interlaced)));
    if (!p.palette.empty()) add(pngChunk("PLTE", p.palette));
    if (!p.transparency.empty()) add(pngChunk("tRNS", p.transparency));
    add(pngChunk("IDAT", zlibCompressed(pngScanlines(p))));
    add(pngChunk("IEND", {}));
    return file;
}

// Where the chunk of this type starts (at its length field), or npos.
inline std::size_t findChunk(const ByteBuffer& file, const char (&type)[5]) {
    for (std::size_t at = 8; at + 8 <= file.size();) {
        const std::uint32_t length = static_cast<std::uint32_t>(file[at]) << 24 | file[at + 1] << 16 |
                                     file[at + 2] << 8 | file[at + 3];
        if (std::string(file.begin() + at + 4, file.begin() + at + 8) == type) return at;
        at += 12 + std::size_t{length};
    }
    return std::string::npos;
}

}  // namespace yz::imaging::test
