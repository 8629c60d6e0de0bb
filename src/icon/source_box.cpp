/*
 * Draws a picture file as a square of kSourceBoxSize a side over the given background colour.
 */
#include "icon/source_box.h"

namespace yz::icon {

imaging::Rendering sourceBoxRendering(ByteView pictureFile, imaging::Rgb background, std::stop_token stop) {
    return imaging::renderPicture(pictureFile, kSourceBoxSize, kSourceBoxSize, background, std::move(stop));
}

}  // namespace yz::icon
