#pragma once

// What the program's source picture box shows: its size, the colour it fills
// with, and its drawing of a picture file with no hint over it. The program's
// "生成" and the converter both start from this drawing.

#include "imaging/image.h"
#include "imaging/render.h"

namespace yz::icon {

// The width and height of the source picture box.
inline constexpr int kSourceBoxSize = 128;

// The system's button-face colour: every window, control background and
// picture box fills with it, so it shows through a picture's transparency
// and ends up in the icon. The windows take their colour from here.
inline constexpr imaging::Rgb kButtonFace{0xF0, 0xF0, 0xF0};

// The picture box's drawing of pictureFile; the background alone (with the
// reason) when it cannot be drawn.
// A requested stop abandons the drawing (imaging::renderPicture).
imaging::Rendering sourceBoxRendering(ByteView pictureFile, imaging::Rgb background = kButtonFace,
                                      std::stop_token stop = {});

}  // namespace yz::icon
