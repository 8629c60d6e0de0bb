#pragma once

// The one Exif field a picture box heeds: the orientation a camera records
// instead of turning the pixels it stores.

#include "base/byte_buffer.h"

namespace yz::imaging {

// How a picture's stored rows must be turned to stand as it was taken, as
// Exif numbers it: 1 as stored, 2 mirrored left to right, 3 turned half way,
// 4 mirrored top to bottom, 5 mirrored along the main diagonal (transposed),
// 6 turned a quarter clockwise, 7 mirrored along the other diagonal, 8 turned
// a quarter anticlockwise.
inline constexpr int kUprightOrientation = 1;

// The orientation in a JPEG file's Exif segment (APP1), read from its first
// image directory; 1 when there is none, or it is damaged or out of range.
// Looks only at the segments before the first scan.
int jpegOrientation(ByteView jpeg);

// The same from a TIFF structure (what an Exif segment holds after its
// "Exif\0\0" header), in either byte order.
int tiffOrientation(ByteView tiff);

}  // namespace yz::imaging
