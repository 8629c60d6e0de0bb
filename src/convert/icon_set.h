#pragma once

// Icons of several sizes in one file, each drawn straight from the picture
// at its own size, with the picture's own transparency kept.

#include <span>

#include "convert/options.h"
#include "imaging/byte_buffer.h"
#include "imaging/render.h"
#include "imaging/status.h"

namespace yz::convert {

// The picture drawn at every size of settings.sizes from one decoding,
// fitted as settings.fit says, keyed as settings.keying says; in the order
// of the sizes. A picture that cannot be drawn gives none.
Result<std::vector<imaging::RgbaImage>> drawSizes(ByteView pictureFile, const IconSettings& settings);

// One ICO entry: a 256x256 image as PNG, any other as a 32-bit bitmap whose
// AND mask marks the fully transparent pixels.
ByteBuffer iconEntry(const imaging::RgbaImage& image);

// The icon file holding the entries of these images, in their order.
ByteBuffer iconFile(std::span<const imaging::RgbaImage> images);

}  // namespace yz::convert
