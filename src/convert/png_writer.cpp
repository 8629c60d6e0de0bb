#include "convert/png_writer.h"

#include <zlib.h>

#include <cstdlib>
#include <new>
#include <string_view>

namespace yz::convert {

namespace {

void put32(ByteBuffer& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Length, type, data and the CRC of type and data.
void putChunk(ByteBuffer& out, std::string_view type, ByteView data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(crc32(0, nullptr, 0), out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
    put32(out, static_cast<std::uint32_t>(crc));
}

// zlib's fastest levels: an icon's PNG is small whatever the level, and the
// higher levels cost a 256x256 photo more time than drawing all its sizes.
constexpr int kCompressionLevel = 1;

int paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Every row through the Paeth filter (the first with no row above it
// through Sub, which is Paeth's prediction there): for a photo's soft
// colours it compresses about as well as choosing per row, at a fifth of
// the work.
ByteBuffer filteredRows(const imaging::RgbaImage& image) {
    const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
    ByteBuffer out((stride + 1) * image.height);
    const ByteBuffer zeros(stride, 0);
    std::uint8_t* o = out.data();
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* row = image.rgba.data() + stride * y;
        const std::uint8_t* above = y > 0 ? row - stride : zeros.data();
        *o++ = 4;  // Paeth
        for (std::size_t i = 0; i < stride; ++i) {
            const int a = i >= 4 ? row[i - 4] : 0, b = above[i], c = i >= 4 ? above[i - 4] : 0;
            *o++ = static_cast<std::uint8_t>(row[i] - paeth(a, b, c));
        }
    }
    return out;
}

}  // namespace

ByteBuffer encodePng(const imaging::RgbaImage& image) {
    static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ByteBuffer out(std::begin(kSignature), std::end(kSignature));

    ByteBuffer header;
    put32(header, static_cast<std::uint32_t>(image.width));
    put32(header, static_cast<std::uint32_t>(image.height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, no interlace
    putChunk(out, "IHDR", header);

    const ByteBuffer rows = filteredRows(image);
    uLongf length = compressBound(static_cast<uLong>(rows.size()));
    ByteBuffer compressed(length);
    if (compress2(compressed.data(), &length, rows.data(), static_cast<uLong>(rows.size()), kCompressionLevel) !=
        Z_OK)
        throw std::bad_alloc();  // zlib fails here only for want of memory
    compressed.resize(length);
    putChunk(out, "IDAT", compressed);
    putChunk(out, "IEND", {});
    return out;
}

}  // namespace yz::convert
