#pragma once

// The images of an icon of several sizes, each drawn straight from the
// picture at its own size, with the picture's own transparency kept; the
// ICO writer (imaging/ico_writer.h) makes them one file.

#include <vector>

#include "convert/options.h"
#include "base/byte_buffer.h"
#include "imaging/render.h"
#include "base/status.h"

namespace yz::convert {

// The picture drawn at every size of settings.sizes from one decoding,
// fitted as settings.fit says, keyed as settings.keying says; in the order
// of the sizes. A picture that cannot be drawn gives none.
Result<std::vector<imaging::RgbaImage>> drawSizes(ByteView pictureFile, const IconSettings& settings);

}  // namespace yz::convert
