#include "convert/conversion.h"

#include <algorithm>

#include "convert/icns_writer.h"
#include "convert/icon_set.h"
#include "convert/png_writer.h"
#include "icon/program_icon.h"
#include "icon/source_box.h"

namespace yz::convert {

Conversion convertPicture(ByteView pictureFile, const IconSettings& settings) {
    if (!settings.sizes.empty()) {
        auto drawn = drawSizes(pictureFile, settings);
        if (!drawn.ok()) return Conversion::failure(drawn.error);
        if (settings.format == Format::Png) return {encodePng(drawn.value.front()), {}};
        if (settings.format == Format::Icns) return {icnsFile(drawn.value), {}};
        // Smallest first: a reader that takes only the first entry (old
        // shells, some favicon readers) gets a bitmap it can draw at the
        // size such readers want, and the 256 PNG, which the oldest cannot
        // read, comes last. Windows' own loader picks by size, not order.
        std::stable_sort(drawn.value.begin(), drawn.value.end(),
                         [](const imaging::RgbaImage& a, const imaging::RgbaImage& b) { return a.width < b.width; });
        return {iconFile(drawn.value), {}};
    }
    const imaging::Rendering capture = icon::sourceBoxRendering(pictureFile, settings.background);
    if (!capture.ok()) return Conversion::failure(capture.error);
    const icon::ProgramIcon made = icon::makeProgramIcon(capture.value, settings.size, settings.key,
                                                         settings.tolerance, settings.automaticKey());
    return {icon::programIconFile(settings.size, made.pixels), {}};
}

}  // namespace yz::convert
