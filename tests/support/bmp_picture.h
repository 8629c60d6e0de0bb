#pragma once

// Pictures made on the spot, for the tests of every layer and with no
// toolkit: a 24-bit BMP of any colours, and a square with a block over its
// middle half.

#include <cstddef>
#include <functional>

#include "base/byte_buffer.h"
#include "imaging/dib_fixture.h"
#include "imaging/image.h"

namespace yz::test {

// A 24-bit bottom-up BMP, the simplest picture every reader understands,
// whose pixel (x, y), counted from the top left, is colour(x, y).
inline ByteBuffer makeBmp(int width, int height, const std::function<imaging::Rgb(int, int)>& colour) {
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    ByteBuffer rows(stride * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto c = colour(x, y);
            const std::size_t at = stride * (height - 1 - y) + 3 * x;
            rows[at] = c.b;
            rows[at + 1] = c.g;
            rows[at + 2] = c.r;
        }
    return imaging::test::bmpFile({.width = width, .height = height, .bitCount = 24}, {}, rows);
}

// A size x size picture of a plain background and a block of another colour
// over its middle half: keying the background leaves the block.
inline ByteBuffer framedBmp(int size, imaging::Rgb background, imaging::Rgb block) {
    return makeBmp(size, size, [=](int x, int y) {
        const bool inside = x >= size / 4 && x < size * 3 / 4 && y >= size / 4 && y < size * 3 / 4;
        return inside ? block : background;
    });
}

}  // namespace yz::test
