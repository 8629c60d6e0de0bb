#include "icon/source_box.h"

namespace yz::icon {

imaging::Rendering sourceBoxRendering(ByteView pictureFile, imaging::Rgb background) {
    return imaging::renderPicture(pictureFile, kSourceBoxSize, kSourceBoxSize, background);
}

}  // namespace yz::icon
