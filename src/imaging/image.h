#pragma once

// A picture in memory as the renderer produces it.

#include <cstdint>
#include <vector>

namespace yz::imaging {

struct Rgb {
    std::uint8_t r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Packed 8-bit RGB, top row first, no row padding.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    RgbImage() = default;
    RgbImage(int w, int h, Rgb fill);
    Rgb pixel(int x, int y) const;
};

}  // namespace yz::imaging
