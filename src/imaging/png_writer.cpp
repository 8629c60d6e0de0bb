#include "imaging/png_writer.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

namespace yz::imaging {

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

// The row through the Paeth filter into out (the first row, with no row
// above, through Sub, which is Paeth's prediction there). For a photo's
// soft colours that compresses about as well as choosing a filter per row,
// at a fifth of the work.
void filterRow(const std::uint8_t* row, const std::uint8_t* above, std::size_t stride, std::uint8_t* out) {
    *out++ = 4;  // Paeth
    for (std::size_t i = 0; i < stride; ++i) {
        const int a = i >= 4 ? row[i - 4] : 0, b = above[i], c = i >= 4 ? above[i - 4] : 0;
        *out++ = static_cast<std::uint8_t>(row[i] - paeth(a, b, c));
    }
}

}  // namespace

ByteBuffer encodePng(const RgbaImage& image) {
    static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ByteBuffer out(std::begin(kSignature), std::end(kSignature));

    ByteBuffer header;
    put32(header, static_cast<std::uint32_t>(image.width));
    put32(header, static_cast<std::uint32_t>(image.height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, no interlace
    putChunk(out, "IHDR", header);

    // The rows are filtered one at a time and compressed straight into the
    // IDAT chunk, whose length is filled in after.
    const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
    // Only memory can fail this compression: the output has room for the
    // worst case. Anything else zlib answers is a fault of this code, told
    // as what it is rather than as want of memory.
    const auto fault = [](int code) {
        throw std::runtime_error("png: zlib could not compress the image (" + std::to_string(code) + ")");
    };
    z_stream zs{};
    if (const int code = deflateInit(&zs, kCompressionLevel); code != Z_OK) {
        if (code == Z_MEM_ERROR) throw std::bad_alloc();
        fault(code);
    }
    struct End {
        z_stream& zs;
        ~End() { deflateEnd(&zs); }
    } end{zs};
    const uLong bound = deflateBound(&zs, static_cast<uLong>((stride + 1) * image.height));
    const std::size_t idat = out.size();
    out.resize(idat + 8 + bound);
    std::memcpy(out.data() + idat + 4, "IDAT", 4);
    zs.next_out = out.data() + idat + 8;
    zs.avail_out = static_cast<uInt>(bound);
    ByteBuffer filtered(stride + 1);
    const ByteBuffer zeros(stride, 0);
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* row = image.rgba.data() + stride * y;
        filterRow(row, y > 0 ? row - stride : zeros.data(), stride, filtered.data());
        zs.next_in = filtered.data();
        zs.avail_in = static_cast<uInt>(filtered.size());
        const bool last = y + 1 == image.height;
        if (const int code = deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH); code != (last ? Z_STREAM_END : Z_OK))
            fault(code);
    }
    if (image.height == 0)
        if (const int code = deflate(&zs, Z_FINISH); code != Z_STREAM_END) fault(code);
    const std::size_t length = bound - zs.avail_out;
    out.resize(idat + 8 + length);
    for (int i = 0; i < 4; ++i) out[idat + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    const uLong crc = crc32(crc32(0, nullptr, 0), out.data() + idat + 4, static_cast<uInt>(length + 4));
    put32(out, static_cast<std::uint32_t>(crc));
    putChunk(out, "IEND", {});
    return out;
}

}  // namespace yz::imaging
