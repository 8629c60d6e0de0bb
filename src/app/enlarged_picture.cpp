/*
 * Paints each icon pixel, blended over the background by its alpha, into every screen pixel of its
 * grid cell, reading stored rows in reverse so the top row is drawn first.
 */
#include "app/enlarged_picture.h"

#include <algorithm>

namespace yz::app {

namespace {

// Blends one channel with rounding to the nearest: value 255 at alpha 128 over background 0 gives
// (32640 + 127) / 255 = 128.
std::uint8_t over(int value, int alpha, int background) {
    return static_cast<std::uint8_t>((value * alpha + background * (255 - alpha) + 127) / 255);
}

}  // namespace

imaging::RgbImage enlargedPicture(ByteView pixels, const EditGrid& grid, imaging::Rgb background) {
    const int box = grid.box();
    const int n = grid.cells();
    imaging::RgbImage drawing(box, box, background);
    // Too few bytes for n x n pixels leaves the whole drawing background.
    if (pixels.size() < 4u * static_cast<std::size_t>(n) * n) return drawing;
    for (int row = 0; row < n; ++row) {
        // Pixels are stored bottom row first, so drawn row 0 reads stored row n - 1.
        const std::uint8_t* line = pixels.data() + 4u * static_cast<std::size_t>(n - 1 - row) * n;
        for (int column = 0; column < n; ++column) {
            const std::uint8_t* p = line + 4 * column;  // blue, green, red, alpha
            const std::uint8_t rgb[3] = {over(p[2], p[3], background.r), over(p[1], p[3], background.g),
                                         over(p[0], p[3], background.b)};
            // Shared edges make neighbouring cells meet exactly, with no gap or overlap.
            const int x0 = grid.edge(column), x1 = grid.edge(column + 1);
            for (int y = grid.edge(row); y < grid.edge(row + 1); ++y) {
                std::uint8_t* out = drawing.rgb.data() + (static_cast<std::size_t>(y) * box + x0) * 3;
                for (int x = x0; x < x1; ++x, out += 3) std::copy(rgb, rgb + 3, out);
            }
        }
    }
    return drawing;
}

}  // namespace yz::app
