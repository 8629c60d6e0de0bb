#include "imaging/ico_writer.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "imaging/png_writer.h"

namespace yz::imaging {

namespace {

void put16(std::uint8_t* at, std::uint32_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* at, std::uint32_t v) {
    put16(at, v);
    put16(at + 2, v >> 16);
}

// Red and blue trade places: RGBA to BGRA. Indexed from two bases, so that
// the compiler can do many pixels at once.
void swapRedAndBlue(const std::uint8_t* from, std::uint8_t* to, std::size_t pixels) {
    for (std::size_t i = 0; i < 4 * pixels; i += 4) {
        to[i] = from[i + 2];
        to[i + 1] = from[i + 1];
        to[i + 2] = from[i];
        to[i + 3] = from[i + 3];
    }
}

// A BITMAPINFOHEADER whose height counts the colour rows and the mask's,
// the colour bottom row first as blue, green, red, alpha, then the mask.
ByteBuffer bitmapEntry(const RgbaImage& image, const IcoLayout& layout) {
    const std::size_t width = static_cast<std::size_t>(image.width), height = static_cast<std::size_t>(image.height);
    const std::size_t colourBytes = width * height * 4, maskStride = (width + 31) / 32 * 4;
    ByteBuffer out(40 + colourBytes + maskStride * height, 0);
    put32(&out[0], 40);
    put32(&out[4], static_cast<std::uint32_t>(width));
    put32(&out[8], static_cast<std::uint32_t>(2 * height));
    put16(&out[12], 1);   // planes
    put16(&out[14], 32);  // bits per pixel
    put32(&out[20], static_cast<std::uint32_t>(colourBytes + (layout.imageSizeCountsMask ? maskStride * height : 0)));
    std::uint8_t* colour = out.data() + 40;
    for (std::size_t y = 0; y < height; ++y)
        swapRedAndBlue(image.rgba.data() + (height - 1 - y) * width * 4, colour + y * width * 4, width);
    if (layout.mask == IcoMask::Transparent) {
        std::uint8_t* mask = colour + colourBytes;
        for (std::size_t y = 0; y < height; ++y, mask += maskStride) {
            const std::uint8_t* row = colour + y * width * 4;
            for (std::size_t x = 0; x < width; ++x)
                if (row[4 * x + 3] == 0) mask[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    }
    return out;
}

}  // namespace

ByteBuffer encodeIco(std::span<const RgbaImage> images, const IcoLayout& layout) {
    std::vector<std::size_t> order(images.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (layout.order == IcoOrder::SmallestFirst)
        std::stable_sort(order.begin(), order.end(),
                         [images](std::size_t a, std::size_t b) { return images[a].width < images[b].width; });

    std::vector<ByteBuffer> entries;
    entries.reserve(images.size());
    std::size_t total = 6 + 16 * images.size();
    for (const std::size_t i : order) {
        const RgbaImage& image = images[i];
        const bool png = layout.pngFrom && image.width >= *layout.pngFrom && image.height >= *layout.pngFrom;
        entries.push_back(png ? encodePng(image) : bitmapEntry(image, layout));
        total += entries.back().size();
    }

    ByteBuffer out(6 + 16 * images.size(), 0);
    out.reserve(total);
    put16(&out[2], 1);  // an icon, not a cursor
    put16(&out[4], static_cast<std::uint32_t>(images.size()));
    std::size_t offset = out.size();
    for (std::size_t k = 0; k < order.size(); ++k) {
        const RgbaImage& image = images[order[k]];
        std::uint8_t* record = &out[6 + 16 * k];
        record[0] = static_cast<std::uint8_t>(image.width & 0xFF);  // 256 as 0: the byte holds no more
        record[1] = static_cast<std::uint8_t>(image.height & 0xFF);
        // No palette, and the reserved byte.
        put16(record + 4, 1);   // planes
        put16(record + 6, 32);  // bits per pixel
        put32(record + 8, static_cast<std::uint32_t>(entries[k].size()));
        put32(record + 12, static_cast<std::uint32_t>(offset));
        offset += entries[k].size();
    }
    for (const ByteBuffer& entry : entries) out.insert(out.end(), entry.begin(), entry.end());
    return out;
}

}  // namespace yz::imaging
