#include "convert/conversion.h"

#include "app/app_state.h"
#include "convert/icon_set.h"
#include "icon/snapshot.h"
#include "icon/source_box.h"

namespace yz::convert {

Conversion convertPicture(ByteView pictureFile, const IconSettings& settings) {
    if (!settings.sizes.empty()) {
        const auto drawn = drawSizes(pictureFile, settings);
        if (!drawn.ok()) return Conversion::failure(drawn.error);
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
