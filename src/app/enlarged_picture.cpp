#include "app/enlarged_picture.h"

#include <algorithm>

namespace yz::app {

namespace {

std::uint8_t over(int value, int alpha, int background) {
    return static_cast<std::uint8_t>((value * alpha + background * (255 - alpha) + 127) / 255);
}

}  // namespace

imaging::RgbImage enlargedPicture(ByteView pixels, int size, int cell, int width, int height,
                                  imaging::Rgb background) {
    imaging::RgbImage drawing(width, height, background);
    if (size <= 0 || cell <= 0 || pixels.size() < 4u * size * size) return drawing;
    const int columns = std::min(size, (width + cell - 1) / cell);
    const int rows = std::min(size, (height + cell - 1) / cell);
    for (int row = 0; row < rows; ++row) {
        const std::uint8_t* line = pixels.data() + 4u * static_cast<std::size_t>(size - 1 - row) * size;
        for (int column = 0; column < columns; ++column) {
            const std::uint8_t* p = line + 4 * column;  // blue, green, red, alpha
            const std::uint8_t rgb[3] = {over(p[2], p[3], background.r), over(p[1], p[3], background.g),
                                         over(p[0], p[3], background.b)};
            const int x0 = column * cell, x1 = std::min(x0 + cell, width);
            for (int y = row * cell; y < std::min(row * cell + cell, height); ++y) {
                std::uint8_t* out = drawing.rgb.data() + (static_cast<std::size_t>(y) * width + x0) * 3;
                for (int x = x0; x < x1; ++x, out += 3) std::copy(rgb, rgb + 3, out);
            }
        }
    }
    return drawing;
}

}  // namespace yz::app
