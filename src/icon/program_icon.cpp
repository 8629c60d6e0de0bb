#include "icon/program_icon.h"

#include <algorithm>

#include "icon/icon_layout.h"
#include "imaging/ico_writer.h"
#include "imaging/render.h"

namespace yz::icon {

ProgramIcon makeProgramIcon(const imaging::RgbImage& box, int size, KeyColour key, int tolerance, bool automatic) {
    const int n = size == 16 ? 16 : 48;
    const imaging::RgbImage reduced = imaging::resampleImage(box, n, n);
    if (automatic) key = topRightKey(reduced);
    return {keyedIconPixels(reduced, key, tolerance), key};
}

ByteBuffer programIconFile(int size, ByteView pixels) {
    const int n = size == 16 ? 16 : 48;
    // Back to the picture the pixels are, top row first; pixels missing
    // from a short buffer are left transparent black.
    imaging::RgbaImage image{n, n, std::vector<std::uint8_t>(pixelBytesFor(n), 0)};
    for (int y = 0; y < n; ++y) {
        const std::size_t from = pixelOffset(n, 0, y);
        if (from >= pixels.size()) continue;
        const std::uint8_t* in = pixels.data() + from;
        std::uint8_t* out = image.rgba.data() + std::size_t{4} * n * y;
        const std::size_t count = std::min<std::size_t>(n, (pixels.size() - from) / 4);
        for (std::size_t x = 0; x < count; ++x, in += 4, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = in[3];
        }
    }
    return imaging::encodeIco(std::span(&image, 1), kProgramIconLayout);
}

}  // namespace yz::icon
