#include "imaging/ico_writer.h"

#include <algorithm>
#include <numeric>
#include <utility>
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

constexpr std::size_t kBitmapHeader = 40;

// A bitmap entry of width x height: a BITMAPINFOHEADER whose height counts
// the colour rows and the mask's, then the colour (bottom row first as blue,
// green, red, alpha) and the mask, both left for the caller to fill.
ByteBuffer emptyBitmapEntry(std::size_t width, std::size_t height, const IcoLayout& layout) {
    const std::size_t colourBytes = width * height * 4, maskBytes = (width + 31) / 32 * 4 * height;
    ByteBuffer out(kBitmapHeader + colourBytes + maskBytes, 0);
    put32(&out[0], kBitmapHeader);
    put32(&out[4], static_cast<std::uint32_t>(width));
    put32(&out[8], static_cast<std::uint32_t>(2 * height));
    put16(&out[12], 1);   // planes
    put16(&out[14], 32);  // bits per pixel
    put32(&out[20], static_cast<std::uint32_t>(colourBytes + (layout.imageSizeCountsMask ? maskBytes : 0)));
    return out;
}

// The mask of an entry whose colour is in place, as the layout asks.
void fillMask(ByteBuffer& entry, std::size_t width, std::size_t height, const IcoLayout& layout) {
    if (layout.mask != IcoMask::Transparent) return;
    const std::size_t maskStride = (width + 31) / 32 * 4;
    const std::uint8_t* colour = entry.data() + kBitmapHeader;
    std::uint8_t* mask = entry.data() + kBitmapHeader + width * height * 4;
    for (std::size_t y = 0; y < height; ++y, mask += maskStride) {
        const std::uint8_t* row = colour + y * width * 4;
        for (std::size_t x = 0; x < width; ++x)
            if (row[4 * x + 3] == 0) mask[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
}

ByteBuffer bitmapEntry(const RgbaImage& image, const IcoLayout& layout) {
    const std::size_t width = static_cast<std::size_t>(image.width), height = static_cast<std::size_t>(image.height);
    ByteBuffer out = emptyBitmapEntry(width, height, layout);
    std::uint8_t* colour = out.data() + kBitmapHeader;
    for (std::size_t y = 0; y < height; ++y)
        swapRedAndBlue(image.rgba.data() + (height - 1 - y) * width * 4, colour + y * width * 4, width);
    fillMask(out, width, height, layout);
    return out;
}

// The directory, then the entries in the order given; sizes[k] is entry k's
// width and height.
ByteBuffer assembleIco(std::span<const std::pair<int, int>> sizes, std::span<const ByteBuffer> entries) {
    std::size_t total = 6 + 16 * entries.size();
    for (const ByteBuffer& entry : entries) total += entry.size();
    ByteBuffer out(6 + 16 * entries.size(), 0);
    out.reserve(total);
    put16(&out[2], 1);  // an icon, not a cursor
    put16(&out[4], static_cast<std::uint32_t>(entries.size()));
    std::size_t offset = out.size();
    for (std::size_t k = 0; k < entries.size(); ++k) {
        std::uint8_t* record = &out[6 + 16 * k];
        record[0] = static_cast<std::uint8_t>(sizes[k].first & 0xFF);  // 256 as 0: the byte holds no more
        record[1] = static_cast<std::uint8_t>(sizes[k].second & 0xFF);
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

}  // namespace

ByteBuffer encodeIco(std::span<const RgbaImage> images, const IcoLayout& layout) {
    std::vector<std::size_t> order(images.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (layout.order == IcoOrder::SmallestFirst)
        std::stable_sort(order.begin(), order.end(),
                         [images](std::size_t a, std::size_t b) { return images[a].width < images[b].width; });

    std::vector<ByteBuffer> entries;
    std::vector<std::pair<int, int>> sizes;
    entries.reserve(images.size());
    sizes.reserve(images.size());
    for (const std::size_t i : order) {
        const RgbaImage& image = images[i];
        const bool png = layout.pngFrom && image.width >= *layout.pngFrom && image.height >= *layout.pngFrom;
        entries.push_back(png ? encodePng(image) : bitmapEntry(image, layout));
        sizes.emplace_back(image.width, image.height);
    }
    return assembleIco(sizes, entries);
}

ByteBuffer encodeIcoBitmap(int size, ByteView pixels, const IcoLayout& layout) {
    const std::size_t n = static_cast<std::size_t>(size);
    ByteBuffer entry = emptyBitmapEntry(n, n, layout);
    // Whole pixels only: a pixel cut short stays transparent black.
    const std::size_t copied = std::min(pixels.size() / 4 * 4, n * n * 4);
    std::copy_n(pixels.data(), copied, entry.data() + kBitmapHeader);
    fillMask(entry, n, n, layout);
    const std::pair<int, int> sizes[] = {{size, size}};
    return assembleIco(sizes, std::span(&entry, 1));
}

}  // namespace yz::imaging
