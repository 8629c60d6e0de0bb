#pragma once

// The snapshot image "生成" works from: a capture of the source picture box
// reduced to the icon's size and stored as a 24-bit BMP file image.

#include "imaging/byte_buffer.h"
#include "imaging/image.h"

namespace yz::icon {

// A 24-bit bottom-up BMP file image: 54 header bytes, rows padded to 4.
ByteBuffer snapshotBmp(const imaging::RgbImage& image);

// capture reduced to size x size by averaging, as snapshotBmp.
ByteBuffer snapshotOf(const imaging::RgbImage& capture, int size);

}  // namespace yz::icon
