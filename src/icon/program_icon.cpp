#include "icon/program_icon.h"

#include "icon/icon_layout.h"
#include "imaging/render.h"

namespace yz::icon {

ProgramIcon makeProgramIcon(const imaging::RgbImage& box, int size, KeyColour key, int tolerance, bool automatic) {
    const int n = size == 16 ? 16 : 48;
    const imaging::RgbImage reduced = imaging::resampleImage(box, n, n);
    if (automatic) key = topRightKey(reduced);
    return {keyedIconPixels(reduced, key, tolerance), key};
}

ByteBuffer programIconFile(int size, ByteView pixels) {
    return assembleIconFile(headerTemplateFor(size), pixels, maskTemplateFor(size));
}

}  // namespace yz::icon
