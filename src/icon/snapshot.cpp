/*
 * Writes an RGB picture as an uncompressed 24-bit BMP file, optionally after resampling it to a
 * square: a zero-filled buffer gets the 14-byte file header and the 40-byte info header, then the
 * rows bottom up.
 */
#include "icon/snapshot.h"

#include "imaging/render.h"

namespace yz::icon {

using imaging::Rgb;

ByteBuffer snapshotBmp(const imaging::RgbImage& image) {
    auto put16 = [](std::uint8_t* p, std::uint32_t v) {
        p[0] = static_cast<std::uint8_t>(v);
        p[1] = static_cast<std::uint8_t>(v >> 8);
    };
    auto put32 = [&](std::uint8_t* p, std::uint32_t v) {
        put16(p, v);
        put16(p + 2, v >> 16);
    };
    // Rows are padded up to a multiple of 4 bytes: width 5 gives 15 bytes, rounded to 16.
    const std::size_t stride = (static_cast<std::size_t>(image.width) * 3 + 3) & ~std::size_t{3};
    const std::size_t dataSize = stride * image.height;
    // Zero fill leaves the padding, compression (none), resolution and palette fields at 0.
    ByteBuffer bmp(54 + dataSize, 0);
    std::uint8_t* h = bmp.data();
    h[0] = 'B';
    h[1] = 'M';
    put32(h + 2, static_cast<std::uint32_t>(bmp.size()));
    // The pixels start right after the two headers, 14 + 40 = 54 bytes in.
    put32(h + 10, 54);
    put32(h + 14, 40);
    put32(h + 18, static_cast<std::uint32_t>(image.width));
    // A positive height means the rows are stored bottom up.
    put32(h + 22, static_cast<std::uint32_t>(image.height));
    put16(h + 26, 1);
    put16(h + 28, 24);
    put32(h + 34, static_cast<std::uint32_t>(dataSize));
    for (int y = 0; y < image.height; ++y) {
        // Bottom row first.
        std::uint8_t* out = h + 54 + stride * (image.height - 1 - y);
        for (int x = 0; x < image.width; ++x) {
            const Rgb p = image.pixel(x, y);
            out[3 * x] = p.b;
            out[3 * x + 1] = p.g;
            out[3 * x + 2] = p.r;
        }
    }
    return bmp;
}

ByteBuffer snapshotOf(const imaging::RgbImage& capture, int size) {
    // The capture is resampled to size x size before it is written.
    return snapshotBmp(imaging::resampleImage(capture, size, size));
}

}  // namespace yz::icon
