#pragma once

// What the converter does with icons rather than pictures: --check lists
// and judges any icon file, --preview draws every entry of one on light,
// dark and taskbar grey.

#include <ostream>
#include <string>
#include <vector>

#include "base/byte_buffer.h"
#include "imaging/render.h"

namespace yz::convert {

// Each file's entries and problems on out, unreadable files on err; 0 when
// every file is clean, 1 when any has a problem or cannot be read.
int runCheck(const std::vector<std::string>& files, std::ostream& out, std::ostream& err);

// The backgrounds of the preview's three bands, top to bottom.
inline constexpr imaging::Rgb kPreviewBackgrounds[] = {{255, 255, 255}, {0, 0, 0}, {0x3C, 0x3C, 0x3C}};

// Every entry at 100%, left to right in file order, in one band per
// background; fails when the icon has no entry that can be drawn.
Result<imaging::RgbaImage> previewSheet(ByteView iconFile);

class Outputs;

// The preview of the icon file written at icon, as a PNG file at sheet,
// written as every output is; failures told on err. Returns an exit status.
int writePreview(const std::string& icon, const std::string& sheet, const Outputs& outputs, std::ostream& err);

}  // namespace yz::convert
