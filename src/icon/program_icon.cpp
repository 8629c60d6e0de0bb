#include "icon/program_icon.h"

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
    // The pixels are stored as the bitmap holds them: they go in as they are.
    return imaging::encodeIcoBitmap(size == 16 ? 16 : 48, pixels, kProgramIconLayout);
}

}  // namespace yz::icon
