#include "convert/conversion.h"

#include "convert/icns_writer.h"
#include "convert/icon_set.h"
#include "icon/program_icon.h"
#include "icon/source_box.h"
#include "imaging/ico_writer.h"
#include "imaging/png_writer.h"

namespace yz::convert {

Conversion convertPicture(ByteView pictureFile, const IconSettings& settings) {
    if (!settings.sizes.empty()) {
        auto drawn = drawSizes(pictureFile, settings);
        if (!drawn.ok()) return Conversion::failure(drawn.error);
        if (settings.format == Format::Png) return {imaging::encodePng(drawn.value.front()), {}};
        if (settings.format == Format::Icns) return {icnsFile(drawn.value), {}};
        // Smallest first: a reader that takes only the first entry (old
        // shells, some favicon readers) gets a bitmap it can draw at the
        // size such readers want, and the 256 PNG, which the oldest cannot
        // read, comes last. Windows' own loader picks by size, not order.
        return {imaging::encodeIco(drawn.value, {.order = imaging::IcoOrder::SmallestFirst}), {}};
    }
    const imaging::Rendering capture = icon::sourceBoxRendering(pictureFile, settings.background);
    if (!capture.ok()) return Conversion::failure(capture.error);
    const icon::ProgramIcon made = icon::makeProgramIcon(capture.value, settings.size, settings.key,
                                                         settings.tolerance, settings.automaticKey());
    return {icon::programIconFile(settings.size, made.pixels), {}};
}

}  // namespace yz::convert
