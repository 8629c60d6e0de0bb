#pragma once

// The one kind of file the program writes: a single-image 32-bit ICO of
// 48x48 or 16x16 pixels, and where each pixel sits in it.

#include <cstddef>
#include <cstdint>

#include "imaging/ico_writer.h"

namespace yz::icon {

// Every image a bitmap, its AND mask all clear so that alpha alone carries
// transparency, and the bitmap header's image size counting the colour
// bytes only, as the program's files have always had it.
inline constexpr imaging::IcoLayout kProgramIconLayout{
    .pngFrom = std::nullopt,
    .mask = imaging::IcoMask::Clear,
    .imageSizeCountsMask = false,
    .order = imaging::IcoOrder::AsGiven,
};

// The directory of one entry and the bitmap header before the pixels.
inline constexpr std::size_t kHeaderLength = 6 + 16 + 40;

inline constexpr std::size_t pixelBytesFor(int size) { return 4u * size * size; }
std::size_t iconFileLength(int size);  // 9662 or 1150

// Byte offset, within the bottom-up XOR bitmap, of the pixel in column x and
// row y counted from 0 at the top left.
inline constexpr std::size_t pixelOffset(int size, int x, int y) {
    return 4u * (static_cast<std::size_t>(size - 1 - y) * size + x);
}

}  // namespace yz::icon
