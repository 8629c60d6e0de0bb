#pragma once

// The editor's enlarged picture as a person sees it, whatever draws it:
// every pixel of the edited icon a crisp square of cell x cell screen
// pixels, counted from the top left, so that the square drawn under the
// mouse is the cell a press there writes.

#include "base/byte_buffer.h"
#include "imaging/image.h"

namespace yz::app {

// pixels: size x size, blue, green, red, alpha, bottom row first, as the
// icon stores them. Each pixel is drawn over background by its alpha; the
// drawing is width x height, cut off where the cells run past it, and the
// background where no cell reaches.
imaging::RgbImage enlargedPicture(ByteView pixels, int size, int cell, int width, int height,
                                  imaging::Rgb background);

}  // namespace yz::app
