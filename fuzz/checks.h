#pragma once

// What every fuzz target asserts, kept apart from libFuzzer so that the
// hostile-file tests can run a saved finding through exactly the same checks.
// Each check returns an empty string when the input was handled correctly and
// a description of the first broken promise otherwise.

#include <string>
#include <string_view>

#include "base/byte_buffer.h"

namespace yz::fuzz {

// The decoders one by one, with a sink that checks the row contract: begin()
// once with an acceptable size before any row, every row exactly once, y in
// range and rows exactly as wide as announced; a success must have delivered
// every row and a failure must say why. JPEG decodes at a target size picked
// from the input's hash.
std::string checkDecodeBmp(ByteView file);
std::string checkDecodeIco(ByteView file);
std::string checkDecodeJpeg(ByteView file);
std::string checkDecodeGif(ByteView file);
std::string checkDecodePcx(ByteView file);
std::string checkDecodePng(ByteView file);

// SVG through librsvg at a target size picked from the input's hash (0 for
// its own size): the row contract as above, and exactly the size asked for
// when one was; the budget's verdict comes first and never crashes.
std::string checkDecodeSvg(ByteView file);

// A JPEG as the picture box decodes it: the Exif orientation read is one of
// 1 to 8, the turned picture keeps the row contract, and it is the picture
// the JPEG decoder gives on its own, sides swapped for orientations 5 to 8.
std::string checkOrientJpeg(ByteView file);

// JPEG at 1/8 scale, where progressive files take the DC-scan decoder: the
// row contract as above, and wherever both this decoder and libjpeg itself
// (no limits, its 1/8 output of the whole file) draw a grey or YCbCr
// picture, the same pixels.
std::string checkDecodeJpegDc(ByteView file);

// The picture box's renderer at two target sizes picked from the input's hash:
// the image is always exactly the target size, and undrawn means background.
std::string checkRender(ByteView file);

// The converter's path from picture bytes to icon: the source box image, the
// snapshot at 48 or 16, the program icon made of it and the icon's length.
std::string checkConvert(ByteView file);

// Icons of several sizes, with sizes, fit and keying picked from the input's
// hash: one drawn image per size at that size, an icon directory that lists
// them in order inside the file, and every entry read back by our own ICO
// reader with the alpha and the visible colours it was written with.
std::string checkIconSet(ByteView file);

// Any bytes as an icon to check: the checker never reads outside the file,
// lists an entry for each directory record it could read, names no entry
// larger than 256, and a file it calls clean has entries; every entry
// decoded for the preview is as large as its pixels say.
std::string checkCheckIcon(ByteView file);

// The check a saved finding belongs to, from the target name its file name
// starts with ("decode_gif-...", "render-...", "convert-..."); null if none.
using Check = std::string (*)(ByteView);
Check checkForTarget(std::string_view fileName);

// A stable hash of the whole input, so a saved finding replays with the same
// sizes and settings the fuzzer chose for it.
std::uint64_t inputHash(ByteView file);

}  // namespace yz::fuzz
