#pragma once

// The editor's enlarged picture as a person sees it, whatever draws it:
// the whole box, every pixel of the edited icon a crisp cell of the grid,
// so that the cell drawn under the mouse is the cell a press there writes.

#include "app/edit_grid.h"
#include "base/byte_buffer.h"
#include "imaging/image.h"

namespace yz::app {

// pixels: grid.cells() squared, blue, green, red, alpha, bottom row first,
// as the icon stores them. Each pixel is drawn over background by its
// alpha into its cell; the drawing is grid.box() square, the background
// where the pixels are missing.
imaging::RgbImage enlargedPicture(ByteView pixels, const EditGrid& grid, imaging::Rgb background);

}  // namespace yz::app
