#pragma once

// A website's icons from one picture: what browsers, iOS's home screen and
// installed web apps each ask for, with the manifest that names them and the
// <link> tags that announce them.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/options.h"
#include "base/byte_buffer.h"
#include "base/status.h"
#include "imaging/render.h"

namespace yz::convert {

// The sizes of favicon.ico: browser tabs and bookmarks at 1x, 2x and 3x.
inline constexpr int kFaviconIcoSizes[] = {16, 32, 48};
// iOS's home screen icon; iOS draws its transparency black, so it is opaque.
inline constexpr int kAppleTouchSize = 180;
// A maskable icon may be cut to any shape that keeps the circle of 40% of
// its size about the centre; the picture fills the square inside that
// circle, so nothing of it is ever cut away.
inline constexpr int kMaskableSize = 512;
inline constexpr int kMaskableInner = 288;

struct FaviconFile {
    std::string name;  // within the folder
    ByteBuffer bytes;
};

// Every file of the set: favicon.ico, apple-touch-icon.png, icon-192.png,
// icon-512.png, icon-512-maskable.png, site.webmanifest, favicon.html, and
// for an SVG picture icon.svg, the document made self-contained, which the
// links name first. The picture is decoded once and drawn at each size;
// settings give the fit, the keying and the background of the opaque
// icons. siteName goes into the manifest, and so does themeColour as its
// theme and background colour, or else the picture's own (siteColour).
Result<std::vector<FaviconFile>> faviconSet(ByteView pictureFile, const IconSettings& settings,
                                            std::string_view siteName,
                                            std::optional<imaging::Rgb> themeColour = std::nullopt);

// The colour a browser paints around the picture drawn as image: that of
// its border when the whole border is one opaque colour, else its most
// common opaque colour (the first found of equals); none when no pixel is
// opaque.
std::optional<imaging::Rgb> siteColour(const imaging::RgbaImage& image);

// --favicon: the set of the one picture of options written into the folder
// options.favicon (made when missing), each file replaced whole. Failures
// go to err; returns the exit status.
int runFavicon(const Options& options, std::ostream& err);

}  // namespace yz::convert
