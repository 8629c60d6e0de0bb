#pragma once

// Keying: background within the tolerance of the key colour becomes fully
// transparent, the rest stays opaque. The program's "生成" and the
// converter key pictures in memory, never a file image of them.

#include <cstdint>

#include "base/byte_buffer.h"
#include "imaging/image.h"
#include "imaging/render.h"

namespace yz::icon {

// Components in pixel byte order.
struct KeyColour {
    int blue = 0;
    int green = 0;
    int red = 0;
    friend bool operator==(const KeyColour&, const KeyColour&) = default;
};

// Whether a pixel is background: every channel within tolerance of the
// key's, bounds included. Tolerance 0 keys nothing.
bool isBackground(int blue, int green, int red, KeyColour key, int tolerance);

// The automatic key: the colour of the picture's top-right pixel (black for
// an empty picture), whatever its alpha. The program takes it of the
// reduced source box, the converter of each size's picture before it is
// placed in its square.
KeyColour topRightKey(const imaging::RgbImage& image);
KeyColour topRightKey(const imaging::RgbaImage& image);

// image keyed as the program's icon: blue, green, red, alpha per pixel,
// bottom row first as an icon stores them; alpha 0 where the pixel is
// background, 255 elsewhere; the colour kept either way, so that an editor
// can give it back.
ByteBuffer keyedIconPixels(const imaging::RgbImage& image, KeyColour key, int tolerance);

}  // namespace yz::icon
