#pragma once

// The program's icon: what "生成" makes of the source box's drawing, and what
// the converter makes by default. One function for both, so that the two
// give the same bytes by construction.

#include "icon/keying.h"
#include "base/byte_buffer.h"
#include "imaging/image.h"

namespace yz::icon {

struct ProgramIcon {
    ByteBuffer pixels;  // blue, green, red, alpha; bottom row first, as the icon file stores them
    KeyColour key;      // the key actually used
};

// box (the source box's drawing) reduced to size x size by area average and
// keyed: with automatic set the key is the reduced picture's top-right
// pixel, otherwise key. size is 48 or 16; any other is made as 48.
ProgramIcon makeProgramIcon(const imaging::RgbImage& box, int size, KeyColour key, int tolerance, bool automatic);

// The whole single-image icon file of pixels made at size (48 or 16).
ByteBuffer programIconFile(int size, ByteView pixels);

}  // namespace yz::icon
