/*
 * Fills and reads packed RGB images, three bytes a pixel, row after row.
 */
#include "imaging/image.h"

namespace yz::imaging {

RgbImage::RgbImage(int w, int h, Rgb fill) : width(w), height(h), rgb(static_cast<std::size_t>(w) * h * 3) {
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = fill.r;
        rgb[i + 1] = fill.g;
        rgb[i + 2] = fill.b;
    }
}

Rgb RgbImage::pixel(int x, int y) const {
    // The arithmetic is done in size_t, so at width 4 pixel (1, 2) starts at (2*4+1)*3 = 27.
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

}  // namespace yz::imaging
