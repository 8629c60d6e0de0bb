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
    // Back to the picture the pixels are, top row first and red before
    // blue; pixels missing from a short buffer are left transparent black.
    imaging::RgbaImage image{n, n, std::vector<std::uint8_t>(pixelBytesFor(n), 0)};
    for (int y = 0; y < n; ++y) {
        const std::size_t from = pixelOffset(n, 0, y);
        if (from >= pixels.size()) continue;
        const std::size_t count = std::min<std::size_t>(n, (pixels.size() - from) / 4);
        std::uint8_t* out = image.rgba.data() + std::size_t{4} * n * y;
        const std::uint8_t* in = pixels.data() + from;
        for (std::size_t i = 0; i < 4 * count; i += 4) {
            out[i] = in[i + 2];
            out[i + 1] = in[i + 1];
            out[i + 2] = in[i];
            out[i + 3] = in[i + 3];
        }
    }
    return imaging::encodeIco(std::span(&image, 1), kProgramIconLayout);
}

}  // namespace yz::icon
