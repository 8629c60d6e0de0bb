#pragma once

// Drawing a picture file the way a picture box shows it: decoded row by row
// straight into an area average of the target size.

#include <string>

#include "imaging/image.h"
#include "imaging/picture.h"

namespace yz::imaging {

struct Rendering {
    RgbImage image;  // always width x height; the background alone when not ok
    PictureFormat format = PictureFormat::Unknown;
    std::string error;  // why nothing was drawn; empty when drawn

    bool ok() const { return error.empty(); }
};

// The picture stretched to fill width x height, width and height
// independently; every target pixel is the area-weighted average of the
// source pixels that fall on it, transparency composited over background.
Rendering renderPicture(ByteView file, int width, int height, Rgb background);

// The same averaging applied to an image already in memory.
RgbImage resampleImage(const RgbImage& source, int width, int height);

}  // namespace yz::imaging
