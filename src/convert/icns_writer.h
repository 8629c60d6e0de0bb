#pragma once

// macOS icons: an 'icns' file of PNG entries, one for every type from 16x16
// to 1024x1024, the Retina (@2x) types included, so that Finder, the Dock
// and every scale of display find their size drawn, never scaled.

#include <span>
#include <string_view>

#include "base/byte_buffer.h"
#include "imaging/render.h"

namespace yz::convert {

// The sizes an ICNS file holds, each drawn once.
inline constexpr int kIcnsSizes[] = {16, 32, 64, 128, 256, 512, 1024};

struct IcnsEntryType {
    std::string_view type;  // the four-character code
    int pixels;             // the PNG's width and height
};

// Every entry written, in the file's order: the 1x types, then the @2x ones
// (ic11 is 16x16@2x, 32 pixels; ic14 256x256@2x, 512 pixels).
inline constexpr IcnsEntryType kIcnsEntries[] = {
    {"icp4", 16},  {"icp5", 32},  {"icp6", 64},  {"ic07", 128}, {"ic08", 256}, {"ic09", 512},
    {"ic10", 1024}, {"ic11", 32}, {"ic12", 64}, {"ic13", 256}, {"ic14", 512},
};

// The ICNS file of these images, one of each of kIcnsSizes in any order;
// an entry whose size is missing is left out.
ByteBuffer icnsFile(std::span<const imaging::RgbaImage> images);

}  // namespace yz::convert
