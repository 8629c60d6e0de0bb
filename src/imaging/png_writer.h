#pragma once

// The smallest PNG writer an icon needs: 8-bit RGBA, not interlaced, the
// rows filtered and compressed with zlib.

#include "base/byte_buffer.h"
#include "imaging/render.h"

namespace yz::imaging {

ByteBuffer encodePng(const RgbaImage& image);

}  // namespace yz::imaging
