#pragma once

// Background removal on an image that keeps its own alpha, for icons drawn
// at several sizes: which pixels are background, taking them out, and
// freeing the edge pixels that are partly background of its colour.
//
// A pixel counts as background when all three channels are within the
// tolerance of the key, as the program's keying has it; a fully
// transparent pixel always does.

#include <vector>

#include "icon/keying.h"
#include "imaging/render.h"

namespace yz::icon {

// One flag per pixel, row by row from the top left.
using PixelMask = std::vector<bool>;

// Every pixel within the tolerance of the key, wherever it is.
PixelMask backgroundEverywhere(const imaging::RgbaImage& image, KeyColour key, int tolerance);

// Only the background reached from the image's border through background
// (4-connected), so parts of the subject in the background's colour that
// the subject encloses, the white of an eye in a logo on white, stay.
PixelMask backgroundFromEdges(const imaging::RgbaImage& image, KeyColour key, int tolerance);

// Masked pixels become fully transparent, colour 0.
void clearMasked(imaging::RgbaImage& image, const PixelMask& mask);

// Each pixel beside the background (8-connected) that is not background
// itself is taken as a blend of the key and the subject's colour nearby
// (the opaque subject pixels within two, not beside the background): it
// keeps the share of that colour as its alpha and loses the key's share of
// its colour. Where no such subject is near (a line a pixel thin), the
// least alpha that explains the pixel is taken (colour to alpha). An edge
// drawn over white then carries no light fringe onto a dark taskbar.
// Pixels further in are untouched, so the subject's own colours near the
// key's stay opaque.
void softenEdges(imaging::RgbaImage& image, const PixelMask& background, KeyColour key);

}  // namespace yz::icon
