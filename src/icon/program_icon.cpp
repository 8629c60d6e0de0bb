#include "icon/program_icon.h"

#include "icon/icon_layout.h"
#include "icon/snapshot.h"

namespace yz::icon {

ProgramIcon makeProgramIcon(const imaging::RgbImage& box, int size, KeyColour key, int tolerance, bool automatic) {
    const int n = size == 16 ? 16 : 48;
    KeyedPixels keyed = keyPixels(snapshotOf(box, n), key, tolerance, automatic);
    return {std::move(keyed.pixels), keyed.key};
}

ByteBuffer programIconFile(int size, ByteView pixels) {
    return assembleIconFile(headerTemplateFor(size), pixels, maskTemplateFor(size));
}

}  // namespace yz::icon
