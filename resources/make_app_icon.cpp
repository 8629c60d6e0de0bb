// Draws the application icon, a sailing boat on a round badge, at one size
// and writes it as a single-image 32-bit icon in the program's own layout:
// alpha only 0 or 255, an all-zero mask. The build runs it for every size
// the desktop's icon theme and the windows use.
//
//   yzicon_make_app_icon SIZE OUTPUT.ico      SIZE from 1 to 256
//   yzicon_make_app_icon SIZE,SIZE,... OUTPUT.ico
//
// The second form writes one icon holding each size as drawn alone, for the
// Windows program's resources.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "icon/icon_layout.h"
#include "imaging/ico_writer.h"
#include "imaging/render.h"

namespace {

// The artwork is laid out on a 48-unit square and drawn this many units
// wide before the engine averages it down, so that a thin mast still tints
// the 16-pixel icon instead of falling between two sample points. Every
// theme size divides it, so each icon pixel averages whole samples.
constexpr int kDrawn = 768;

struct Colour {
    int red, green, blue;
};

bool inTriangle(double px, double py, double ax, double ay, double bx, double by, double cx, double cy) {
    auto side = [](double x1, double y1, double x2, double y2, double x3, double y3) {
        return (x1 - x3) * (y2 - y3) - (x2 - x3) * (y1 - y3);
    };
    const double d1 = side(px, py, ax, ay, bx, by);
    const double d2 = side(px, py, bx, by, cx, cy);
    const double d3 = side(px, py, cx, cy, ax, ay);
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

Colour mix(Colour a, Colour b, double t) {
    return {static_cast<int>(std::lround(a.red + (b.red - a.red) * t)),
            static_cast<int>(std::lround(a.green + (b.green - a.green) * t)),
            static_cast<int>(std::lround(a.blue + (b.blue - a.blue) * t))};
}

// The colour at point (px, py) of the 48-unit square, top left (0, 0);
// false where the icon is transparent.
bool artwork(double px, double py, Colour& out) {
    const double dx = px - 24.0, dy = py - 24.0;
    const double distance = std::sqrt(dx * dx + dy * dy);
    if (distance > 23.0) return false;
    if (distance > 21.0) {  // ink-coloured rim
        out = {38, 42, 54};
        return true;
    }
    const double waterLine = 33.0 + 1.2 * std::sin(px * 0.55);
    if (py >= waterLine) {
        out = mix({24, 92, 160}, {12, 48, 96}, (py - 33.0) / 12.0);
        if (std::fabs(py - (38.5 + 1.0 * std::sin(px * 0.5 + 1.5))) < 0.6) out = {120, 180, 230};
        return true;
    }
    // Hull, mast and two sails over a dawn sky.
    if (py >= 29.0 && py < 34.0) {
        const double inset = (py - 29.0) * 0.9;
        if (px >= 11.0 + inset && px <= 37.0 - inset) {
            out = {96, 56, 28};
            return true;
        }
    }
    if (px >= 23.0 && px < 25.0 && py >= 8.0 && py < 29.0) {
        out = {70, 44, 24};
        return true;
    }
    if (inTriangle(px, py, 25.5, 9.0, 25.5, 28.0, 37.0, 28.0)) {
        out = {250, 246, 232};
        return true;
    }
    if (inTriangle(px, py, 22.5, 13.0, 22.5, 28.0, 13.0, 28.0)) {
        out = {226, 84, 60};
        return true;
    }
    out = mix({255, 214, 140}, {150, 200, 240}, std::clamp((33.0 - py) / 28.0, 0.0, 1.0));
    return true;
}

// The artwork drawn at kDrawn, then reduced by the engine's own averaging:
// once for the colour, weighted by coverage so the transparent outside does
// not darken the rim, and once for the coverage itself. A pixel at least
// half covered is opaque.
yz::imaging::RgbaImage iconImage(int size) {
    using yz::imaging::RgbImage;
    RgbImage colour(kDrawn, kDrawn, {0, 0, 0});
    RgbImage coverage(kDrawn, kDrawn, {0, 0, 0});
    const double unit = 48.0 / kDrawn;
    for (int y = 0; y < kDrawn; ++y) {
        for (int x = 0; x < kDrawn; ++x) {
            Colour c{};
            if (!artwork((x + 0.5) * unit, (y + 0.5) * unit, c)) continue;
            std::uint8_t* p = colour.rgb.data() + 3 * (static_cast<std::size_t>(y) * kDrawn + x);
            p[0] = static_cast<std::uint8_t>(c.red);
            p[1] = static_cast<std::uint8_t>(c.green);
            p[2] = static_cast<std::uint8_t>(c.blue);
            std::fill_n(coverage.rgb.data() + 3 * (static_cast<std::size_t>(y) * kDrawn + x), 3, 255);
        }
    }
    const RgbImage small = yz::imaging::resampleImage(colour, size, size);
    const RgbImage covered = yz::imaging::resampleImage(coverage, size, size);

    yz::imaging::RgbaImage image{size, size, std::vector<std::uint8_t>(yz::icon::pixelBytesFor(size), 0)};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int share = covered.pixel(x, y).r;
            if (share < 128) continue;  // fully transparent, colour bytes 0
            const yz::imaging::Rgb c = small.pixel(x, y);
            auto unweighted = [share](int v) { return static_cast<std::uint8_t>(std::min(255, (v * 255 + share / 2) / share)); };
            std::uint8_t* p = image.rgba.data() + 4 * (static_cast<std::size_t>(y) * size + x);
            p[0] = unweighted(c.r);
            p[1] = unweighted(c.g);
            p[2] = unweighted(c.b);
            p[3] = 255;
        }
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    if (argc == 3) {
        for (const char* p = argv[1]; *p != '\0';) {
            char* end = nullptr;
            const long size = std::strtol(p, &end, 10);
            sizes.push_back(end == p || size < 1 || size > 256 ? 0 : static_cast<int>(size));
            p = *end == ',' ? end + 1 : end;
            if (end == p && *p != '\0') break;
        }
    }
    if (sizes.empty() || std::find(sizes.begin(), sizes.end(), 0) != sizes.end()) {
        std::fprintf(stderr, "usage: %s SIZE[,SIZE...] OUTPUT.ico   (SIZE from 1 to 256)\n", argv[0]);
        return 2;
    }
    // One icon holding each size as drawn alone, in the program's layout.
    std::vector<yz::imaging::RgbaImage> images;
    for (const int size : sizes) images.push_back(iconImage(size));
    const yz::ByteBuffer file = yz::imaging::encodeIco(images, yz::icon::kProgramIconLayout);
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    const bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    if (std::fclose(out) != 0 || !ok) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
