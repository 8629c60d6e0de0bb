/*
 * Implements the keying rule and the automatic key: a channel-by-channel tolerance test, the
 * top-right pixel as key colour, and the conversion of an RGB picture into bottom-up blue, green,
 * red, alpha icon pixels keyed by that test.
 */
#include "icon/keying.h"

namespace yz::icon {

namespace {
// Both bounds are inclusive: key 250 and tolerance 10 accept 240 through 260.
bool within(int value, int key, int tolerance) {
    const int difference = value - key;
    return -tolerance <= difference && difference <= tolerance;
}
}  // namespace

bool isBackground(int blue, int green, int red, KeyColour key, int tolerance) {
    // Tolerance 0 never keys, even a pixel equal to the key.
    return tolerance != 0 && within(blue, key.blue, tolerance) && within(green, key.green, tolerance) &&
           within(red, key.red, tolerance);
}

KeyColour topRightKey(const imaging::RgbImage& image) {
    if (image.width <= 0 || image.height <= 0) return {};
    const imaging::Rgb p = image.pixel(image.width - 1, 0);
    return {p.b, p.g, p.r};
}

// The first row's last pixel starts at byte 4 * (width - 1), and RGBA order puts blue at p[2].
KeyColour topRightKey(const imaging::RgbaImage& image) {
    const std::size_t at = 4 * static_cast<std::size_t>(image.width - 1);
    if (image.width <= 0 || image.height <= 0 || image.rgba.size() < at + 4) return {};
    const std::uint8_t* p = image.rgba.data() + at;
    return {p[2], p[1], p[0]};
}

ByteBuffer keyedIconPixels(const imaging::RgbImage& image, KeyColour key, int tolerance) {
    ByteBuffer pixels(4u * static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    std::uint8_t* out = pixels.data();
    // Rows are written from the bottom up, as the icon bitmap stores them.
    for (int y = image.height - 1; y >= 0; --y)
        for (int x = 0; x < image.width; ++x, out += 4) {
            const imaging::Rgb p = image.pixel(x, y);
            out[0] = p.b;
            out[1] = p.g;
            out[2] = p.r;
            out[3] = isBackground(p.b, p.g, p.r, key, tolerance) ? 0 : 255;
        }
    return pixels;
}

}  // namespace yz::icon
