// Background removal on images that keep their own alpha: keying only what
// the border reaches, and soft edges freed of the background's colour.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "icon/background.h"

namespace yz::icon {
namespace {

using imaging::RgbaImage;

RgbaImage paint(int size, const std::function<imaging::Rgba(int, int)>& colour) {
    RgbaImage image{size, size, {}};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const imaging::Rgba p = colour(x, y);
            image.rgba.insert(image.rgba.end(), {p.r, p.g, p.b, p.a});
        }
    return image;
}

bool marked(const PixelMask& mask, const RgbaImage& image, int x, int y) {
    return mask[static_cast<std::size_t>(y) * image.width + x];
}

constexpr KeyColour kWhite{255, 255, 255};
constexpr imaging::Rgba kWhitePixel{255, 255, 255, 255}, kBlue{30, 90, 200, 255};

// A blue square logo on white with a white eye in its middle, 3x3.
RgbaImage logoWithEye() {
    return paint(24, [](int x, int y) {
        const bool logo = x >= 4 && x < 20 && y >= 4 && y < 20;
        const bool eye = x >= 10 && x < 13 && y >= 10 && y < 13;
        return logo && !eye ? kBlue : kWhitePixel;
    });
}

TEST(Background, EdgesKeepTheWhiteEyeThatKeyingEverywhereTakes) {
    const RgbaImage logo = logoWithEye();
    const PixelMask everywhere = backgroundEverywhere(logo, kWhite, 35);
    const PixelMask edges = backgroundFromEdges(logo, kWhite, 35);
    EXPECT_TRUE(marked(everywhere, logo, 11, 11));
    EXPECT_FALSE(marked(edges, logo, 11, 11));
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const bool outside = !(x >= 4 && x < 20 && y >= 4 && y < 20);
            EXPECT_EQ(marked(edges, logo, x, y), outside) << x << "," << y;
        }

    RgbaImage keyed = logo;
    clearMasked(keyed, edges);
    EXPECT_EQ(keyed.rgba[(11 * 24 + 11) * 4 + 3], 255);  // the eye
    EXPECT_EQ(keyed.rgba[3], 0);                          // the corner
}

TEST(Background, TheFloodPassesThroughTransparencyButNotDiagonally) {
    // A transparent frame, white inside it, then a blue ring closed but for
    // one diagonal step, then white again in the middle.
    const RgbaImage image = paint(12, [](int x, int y) {
        if (x == 0 || y == 0 || x == 11 || y == 11) return imaging::Rgba{0, 0, 0, 0};
        const bool ring = (x == 3 || x == 8 || y == 3 || y == 8) && x >= 3 && x <= 8 && y >= 3 && y <= 8;
        return ring && !(x == 3 && y == 3) ? kBlue : kWhitePixel;
    });
    const PixelMask edges = backgroundFromEdges(image, kWhite, 10);
    EXPECT_TRUE(marked(edges, image, 1, 1));
    EXPECT_TRUE(marked(edges, image, 3, 3));   // the gap in the ring's corner
    EXPECT_FALSE(marked(edges, image, 5, 5));  // reached only diagonally past (3,3)
    EXPECT_FALSE(marked(edges, image, 3, 5));
}

TEST(Background, ToleranceZeroKeysNothing) {
    const RgbaImage logo = logoWithEye();
    for (const PixelMask& mask : {backgroundEverywhere(logo, kWhite, 0), backgroundFromEdges(logo, kWhite, 0)})
        EXPECT_EQ(std::count(mask.begin(), mask.end(), true), 0);
}

// An anti-aliased yellow disc on green: each pixel's share of the disc from
// 16x16 samples, blended with the green.
constexpr imaging::Rgba kDisc{255, 200, 0, 255}, kGreen{46, 204, 113, 255};
constexpr int kDiscSize = 32;

double coverage(int x, int y) {
    int inside = 0;
    for (int sy = 0; sy < 16; ++sy)
        for (int sx = 0; sx < 16; ++sx) {
            const double dx = x + (sx + 0.5) / 16 - 16, dy = y + (sy + 0.5) / 16 - 16;
            inside += dx * dx + dy * dy <= 11.3 * 11.3;
        }
    return inside / 256.0;
}

RgbaImage discOnGreen() {
    return paint(kDiscSize, [](int x, int y) {
        const double c = coverage(x, y);
        const auto mix = [c](int disc, int green) { return static_cast<std::uint8_t>(std::lround(c * disc + (1 - c) * green)); };
        return imaging::Rgba{mix(kDisc.r, kGreen.r), mix(kDisc.g, kGreen.g), mix(kDisc.b, kGreen.b), 255};
    });
}

constexpr KeyColour kGreenKey{kGreen.b, kGreen.g, kGreen.r};

// How far a pixel's colour is from the disc's, in the largest channel.
int awayFromDisc(const std::uint8_t* p) {
    return std::max({std::abs(p[0] - kDisc.r), std::abs(p[1] - kDisc.g), std::abs(p[2] - kDisc.b)});
}

TEST(Background, HardKeyingLeavesTheBackgroundsHueInTheRim) {
    // The fixture shows the fault the soft edges remove.
    RgbaImage disc = discOnGreen();
    clearMasked(disc, backgroundFromEdges(disc, kGreenKey, 35));
    int fringed = 0;
    for (std::size_t k = 0; k < disc.rgba.size(); k += 4) fringed += disc.rgba[k + 3] != 0 && awayFromDisc(&disc.rgba[k]) > 40;
    EXPECT_GT(fringed, 10);
}

TEST(Background, SoftEdgesLeaveNoPixelOfTheBackgroundsHueAndAlphaFollowsCoverage) {
    RgbaImage disc = discOnGreen();
    const PixelMask background = backgroundFromEdges(disc, kGreenKey, 35);
    softenEdges(disc, background, kGreenKey);
    clearMasked(disc, background);
    int partial = 0;
    for (int y = 0; y < kDiscSize; ++y)
        for (int x = 0; x < kDiscSize; ++x) {
            const std::uint8_t* p = &disc.rgba[(static_cast<std::size_t>(y) * kDiscSize + x) * 4];
            if (p[3] == 0) {
                // Keyed whole: at most a sliver of the disc, within the tolerance.
                EXPECT_LT(coverage(x, y), 0.25) << x << "," << y;
                continue;
            }
            partial += p[3] != 255;
            // Rounding of the blend, divided by a small alpha, is all that may differ.
            EXPECT_LE(awayFromDisc(p), p[3] >= 64 ? 6 : 40) << x << "," << y << " alpha " << int(p[3]);
            EXPECT_NEAR(p[3], coverage(x, y) * 255, 3) << x << "," << y;
        }
    EXPECT_GT(partial, 20);
}

TEST(Background, SoftEdgesTouchOnlyPixelsBesideTheBackground) {
    // The logo's white eye is no edge: it stays opaque white.
    RgbaImage logo = logoWithEye();
    const PixelMask background = backgroundFromEdges(logo, kWhite, 35);
    const RgbaImage before = logo;
    softenEdges(logo, background, kWhite);
    EXPECT_EQ(logo.rgba, before.rgba);  // blue edge pixels are fully blue: alpha 1, colour unchanged
    const std::uint8_t* eye = &logo.rgba[(11 * 24 + 11) * 4];
    EXPECT_EQ(std::vector<int>(eye, eye + 4), (std::vector<int>{255, 255, 255, 255}));
}

}  // namespace
}  // namespace yz::icon
