#include "convert/conversion.h"

#include <algorithm>

#include "app/app_state.h"
#include "convert/icns_writer.h"
#include "convert/icon_set.h"
#include "convert/png_writer.h"
#include "icon/snapshot.h"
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
    // A fresh record per picture, set up as the program's controls would
    // leave it: the chosen size, the slider's tolerance, and the picked
    // colour when the automatic key is off.
    AppState state;
    selectIconSize(state, settings.size);
    state.tolerance = settings.tolerance;
    state.keyColour = settings.key;
    if (!storeGeneration(state, icon::snapshotOf(capture.image, settings.size), settings.automaticKey()))
        return Conversion::failure("the reduced picture has the wrong size");
    return {std::move(state.iconBytes), {}};
}

}  // namespace yz::convert
