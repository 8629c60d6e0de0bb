#pragma once

// Icon files: a directory, then each image as a 32-bit bitmap with its AND
// mask or as a whole PNG file. The program's single icon and the
// converter's icons of several sizes are both written here; what tells them
// apart is only the layout asked for.

#include <optional>
#include <span>

#include "base/byte_buffer.h"
#include "imaging/render.h"

namespace yz::imaging {

// The AND mask of a bitmap entry, which readers that ignore alpha draw with.
enum class IcoMask {
    Transparent,  // a bit set wherever the pixel is fully transparent
    Clear,        // no bit set: alpha alone says what shows
};

enum class IcoOrder {
    AsGiven,
    SmallestFirst,  // by width; images of one width keep their order
};

struct IcoLayout {
    // Images at least this wide and tall are stored as PNG, the others as
    // bitmaps; none is without a size.
    std::optional<int> pngFrom = 256;
    IcoMask mask = IcoMask::Transparent;
    // Whether a bitmap header's image size counts the mask's bytes besides
    // the colour's. Readers take the size from the width and height; the
    // field only has to stay what earlier files held.
    bool imageSizeCountsMask = true;
    IcoOrder order = IcoOrder::AsGiven;
};

// The icon file holding these images, each from 1 to 256 pixels wide and
// tall (a directory byte of 0 stands for 256).
ByteBuffer encodeIco(std::span<const RgbaImage> images, const IcoLayout& layout = {});

// The icon file of one size x size bitmap entry (1 to 255) whose pixels are
// already in the bitmap's order: blue, green, red, alpha, bottom row first.
// Pixels missing from a short buffer are transparent black; the layout's
// PNG size and order do not apply.
ByteBuffer encodeIcoBitmap(int size, ByteView pixels, const IcoLayout& layout = {});

}  // namespace yz::imaging
