#pragma once

// One picture file's bytes to one icon file's bytes: by the path the
// program's "生成" takes with the hint hidden, or, with sizes, one entry per
// size drawn straight from the picture (icon_set.h).

#include <string>

#include "convert/options.h"
#include "base/byte_buffer.h"
#include "base/status.h"

namespace yz::convert {

// The whole .ico file image, or why there is none.
using Conversion = Result<ByteBuffer>;

// A picture that cannot be drawn gives no icon: the program would show the
// bare button face and make an icon of it, which nobody asking for a
// conversion wants.
Conversion convertPicture(ByteView pictureFile, const IconSettings& settings);

}  // namespace yz::convert
