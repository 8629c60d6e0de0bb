// Icons of several sizes: each entry averaged straight from the picture at
// its own size, transparency kept or keyed as asked, fitted as asked, and
// laid out as an icon file of bitmaps and one PNG.

#include <gtest/gtest.h>

#include <functional>

#include "convert/icon_set.h"
#include "imaging/collect_sink.h"
#include "imaging/decoders.h"
#include "imaging/ico_writer.h"
#include "imaging/png_fixture.h"
#include "imaging/render.h"
#include "support/jpeg_writer.h"
#include "support/run_converter.h"

namespace yz::convert {
namespace {

using imaging::RgbaImage;

IconSettings withSizes(std::vector<int> sizes, Keying keying = Keying::Default, Fit fit = Fit::Stretch) {
    IconSettings s;
    s.sizes = std::move(sizes);
    s.keying = keying;
    s.fit = fit;
    return s;
}

std::vector<RgbaImage> draw(ByteView picture, const IconSettings& settings) {
    auto drawn = drawSizes(picture, settings);
    EXPECT_TRUE(drawn.ok()) << drawn.error;
    return std::move(drawn.value);
}

imaging::Rgba at(const RgbaImage& image, int x, int y) {
    const std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

std::uint32_t read32(ByteView b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Pieces of rows (an interlaced PNG's passes) and whole columns (a photo
// turned a quarter by Exif) are cropped and padded as rows are: the icons
// come out exactly as from the same picture handed over in rows.
TEST(IconSet, PiecesAreFittedAsRowsAre) {
    using namespace imaging::test;
    PngPicture p{37, 23, 8, kRgbAlpha, false, {}, {}, {}};
    for (std::uint32_t y = 0; y < p.height; ++y)
        for (std::uint32_t x = 0; x < p.width; ++x)
            for (const std::uint32_t v : {x * 7, y * 11, (x * y) % 256, x < 5 ? 0 : 255 - y})
                p.samples.push_back(static_cast<std::uint16_t>(v));
    const ByteBuffer plain = pngFile(p);
    p.interlaced = true;
    const ByteBuffer interlaced = pngFile(p);

    const ByteBuffer turned = yz::test::withExifOrientation(
        yz::test::writeJpegPixels(64, 40, [](int x, int y) -> std::array<std::uint8_t, 4> {
            return {static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 6), static_cast<std::uint8_t>(x ^ y), 0};
        }),
        6);
    // The same turned picture, decoded toward the largest size as the
    // icons are, held whole and stored upright.
    CollectSink upright;
    ASSERT_TRUE(imaging::decodePicture(turned, upright, 48, 48).ok());
    PngPicture uprightPicture{static_cast<std::uint32_t>(upright.width), static_cast<std::uint32_t>(upright.height), 8,
                              kRgbAlpha, false, {}, {}, {}};
    for (const imaging::Rgba px : upright.pixels)
        for (const std::uint8_t v : {px.r, px.g, px.b, px.a}) uprightPicture.samples.push_back(v);
    const ByteBuffer uprightPng = pngFile(uprightPicture);

    for (const Fit fit : {Fit::Stretch, Fit::Pad, Fit::Crop}) {
        const IconSettings settings = withSizes({16, 20, 48}, Keying::None, fit);
        const auto fromPasses = draw(interlaced, settings), fromRows = draw(plain, settings);
        const auto fromColumns = draw(turned, settings), fromUpright = draw(uprightPng, settings);
        ASSERT_EQ(fromPasses.size(), 3u);
        ASSERT_EQ(fromColumns.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(fromPasses[i].rgba, fromRows[i].rgba) << "interlaced, fit " << static_cast<int>(fit) << ", entry " << i;
            EXPECT_EQ(fromColumns[i].rgba, fromUpright[i].rgba) << "turned, fit " << static_cast<int>(fit) << ", entry " << i;
        }
    }
}

// A picture with alpha of its own: a 32-bit icon made from rgba(x, y).
ByteBuffer iconWithAlpha(int width, int height, const std::function<imaging::Rgba(int, int)>& rgba) {
    RgbaImage image{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto p = rgba(x, y);
            image.rgba.insert(image.rgba.end(), {p.r, p.g, p.b, p.a});
        }
    return imaging::encodeIco(std::span(&image, 1));
}

TEST(IconSet, EachOpaqueEntryIsTheAreaAverageAtItsOwnSize) {
    // Detail at every scale, so that averaging through any other size
    // (the 128x128 box of the program's icon) would show.
    const ByteBuffer picture = test::makeBmp(300, 200, [](int x, int y) {
        return imaging::Rgb{static_cast<std::uint8_t>(x * 37 ^ y * 11), static_cast<std::uint8_t>(y * 3),
                            static_cast<std::uint8_t>((x / 7 + y / 5) % 2 * 255)};
    });
    const std::vector<int> sizes{16, 48, 130, 256};
    const auto drawn = draw(picture, withSizes(sizes, Keying::None));
    ASSERT_EQ(drawn.size(), sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const auto direct = imaging::renderPicture(picture, sizes[i], sizes[i], {1, 2, 3}).value;
        ASSERT_EQ(drawn[i].width, sizes[i]);
        ASSERT_EQ(drawn[i].height, sizes[i]);
        int differing = 0;
        for (int y = 0; y < sizes[i]; ++y)
            for (int x = 0; x < sizes[i]; ++x) {
                const auto p = at(drawn[i], x, y);
                const auto q = direct.pixel(x, y);
                differing += p.r != q.r || p.g != q.g || p.b != q.b || p.a != 255;
            }
        EXPECT_EQ(differing, 0) << "at " << sizes[i];
    }
}

TEST(IconSet, APicturesOwnAlphaIsKeptSoftUnlessAKeyIsForced) {
    // Alpha 0, 85, 170, 255 across, one colour: two columns average to
    // alpha 43 and 213 and keep the colour.
    const ByteBuffer picture = iconWithAlpha(4, 4, [](int x, int) {
        return imaging::Rgba{200, 100, 50, static_cast<std::uint8_t>(85 * x)};
    });
    for (const Keying keying : {Keying::Default, Keying::None}) {
        const auto drawn = draw(picture, withSizes({2}, keying));
        ASSERT_EQ(drawn.size(), 1u);
        for (int y = 0; y < 2; ++y) {
            const auto left = at(drawn[0], 0, y), right = at(drawn[0], 1, y);
            EXPECT_EQ(left.a, 43);
            EXPECT_EQ(right.a, 213);
            EXPECT_EQ((std::array{left.r, left.g, left.b, right.r, right.g, right.b}),
                      (std::array<std::uint8_t, 6>{200, 100, 50, 200, 100, 50}));
        }
    }
    // Forced, the key (the top-right pixel's colour, the only one) would
    // take all: the entry is kept as drawn rather than written empty.
    const auto keyed = draw(picture, withSizes({2}, Keying::Automatic));
    EXPECT_EQ(keyed[0].rgba, draw(picture, withSizes({2}, Keying::None))[0].rgba);
}

TEST(IconSet, AnOpaquePictureIsKeyedOnItsTopRightPixelUnlessKeyingIsOff) {
    const ByteBuffer picture = test::redSquareOnWhite();
    const auto keyed = draw(picture, withSizes({16, 32}));
    const auto unkeyed = draw(picture, withSizes({16, 32}, Keying::None));
    for (std::size_t i = 0; i < 2; ++i) {
        const int n = keyed[i].width;
        EXPECT_EQ(at(keyed[i], 0, 0).a, 0);
        EXPECT_EQ(at(keyed[i], n - 1, n - 1).a, 0);
        EXPECT_EQ(at(keyed[i], n / 2, n / 2).a, 255);
        EXPECT_EQ(at(unkeyed[i], 0, 0).a, 255);
        EXPECT_EQ(at(unkeyed[i], 0, 0).r, 255);
    }
}

// The automatic key is the top-right pixel of the picture itself, as the
// program's is, not of the square it is placed in: padded, that corner is
// the transparent margin, whose black keys nothing.
TEST(IconSet, APaddedPictureIsKeyedOnItsOwnTopRightPixel) {
    // Blue, with a green band down the right that becomes the top-right pixel.
    const ByteBuffer picture = test::makeBmp(64, 32, [](int x, int) {
        return x >= 56 ? imaging::Rgb{0, 200, 0} : imaging::Rgb{0, 0, 200};
    });
    const auto drawn = draw(picture, withSizes({16}, Keying::Automatic, Fit::Pad));
    ASSERT_EQ(drawn.size(), 1u);
    // The picture lands 16x8 at row 4; its last two columns are the band.
    for (const int y : {4, 11}) {
        EXPECT_EQ(at(drawn[0], 15, y).a, 0) << y;
        EXPECT_EQ(at(drawn[0], 14, y).a, 0) << y;
        EXPECT_EQ(at(drawn[0], 13, y).a, 255) << y;
        EXPECT_EQ(at(drawn[0], 0, y).a, 255) << y;
    }
    EXPECT_EQ(at(drawn[0], 15, 0).a, 0);  // the margin
}

struct FitCase {
    const char* name;
    Fit fit;
    int width, height;
    int left, top, width16, height16;  // where the picture lands in a 16x16 entry
    bool blueShows;                         // the outer thirds of the long side are blue
};

void PrintTo(const FitCase& c, std::ostream* out) { *out << c.name; }

class IconSetFit : public testing::TestWithParam<FitCase> {};

TEST_P(IconSetFit, PlacesThePictureInTheSquare) {
    const FitCase& c = GetParam();
    const int longer = std::max(c.width, c.height);
    const ByteBuffer picture = test::makeBmp(c.width, c.height, [&](int x, int y) {
        const int along = c.width >= c.height ? x : y;
        return along < longer / 3 || along >= longer - longer / 3 ? imaging::Rgb{0, 0, 255} : imaging::Rgb{255, 0, 0};
    });
    const auto drawn = draw(picture, withSizes({16}, Keying::None, c.fit));
    ASSERT_EQ(drawn.size(), 1u);
    const RgbaImage& icon = drawn[0];
    int blue = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const auto p = at(icon, x, y);
            const bool inside = y >= c.top && y < c.top + c.height16 && x >= c.left && x < c.left + c.width16;
            EXPECT_EQ(p.a, inside ? 255 : 0) << x << "," << y;
            blue += p.a == 255 && p.b == 255;
        }
    EXPECT_EQ(blue > 0, c.blueShows);
}

INSTANTIATE_TEST_SUITE_P(Table, IconSetFit,
                         // A third of 16 is 5.33 pixels, drawn as 5 and centred.
                         testing::Values(FitCase{"StretchWide", Fit::Stretch, 96, 32, 0, 0, 16, 16, true},
                                         FitCase{"PadWide", Fit::Pad, 96, 32, 0, 5, 16, 5, true},
                                         FitCase{"PadTall", Fit::Pad, 30, 90, 5, 0, 5, 16, true},
                                         FitCase{"PadSquare", Fit::Pad, 40, 40, 0, 0, 16, 16, true},
                                         FitCase{"CropWide", Fit::Crop, 96, 32, 0, 0, 16, 16, false},
                                         FitCase{"CropTall", Fit::Crop, 30, 90, 0, 0, 16, 16, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IconSet, TheFileHoldsABitmapPerSizeAndA256PngInTheOrderGiven) {
    const std::vector<int> sizes{32, 256, 16, 1};
    const auto drawn = draw(test::redSquareOnWhite(), withSizes(sizes));
    const ByteBuffer file = imaging::encodeIco(drawn);
    ASSERT_GE(file.size(), 6u + 16 * sizes.size());
    EXPECT_EQ(read32(file, 0), 0x10000u);  // reserved 0, type 1 (icon)
    EXPECT_EQ(file[4], sizes.size());
    std::size_t expectedOffset = 6 + 16 * sizes.size();
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        SCOPED_TRACE(sizes[i]);
        const std::size_t e = 6 + 16 * i;
        const int n = sizes[i];
        EXPECT_EQ(file[e], n & 0xFF);
        EXPECT_EQ(file[e + 1], n & 0xFF);
        EXPECT_EQ(read32(file, e + 4), 32u << 16 | 1u);  // one plane, 32 bits
        const std::uint32_t length = read32(file, e + 8), offset = read32(file, e + 12);
        EXPECT_EQ(offset, expectedOffset);
        ASSERT_LE(offset + length, file.size());
        expectedOffset += length;
        if (n == 256) {
            EXPECT_EQ(ByteBuffer(file.begin() + offset, file.begin() + offset + 8),
                      (ByteBuffer{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
            continue;
        }
        const std::size_t maskStride = (n + 31) / 32 * 4;
        EXPECT_EQ(length, 40 + 4u * n * n + maskStride * n);
        EXPECT_EQ(read32(file, offset), 40u);
        EXPECT_EQ(read32(file, offset + 8), 2u * n);
        // The mask's bit for the top-left pixel (the last mask row, first
        // bit) is set: the white surround is keyed away. At 1x1 that pixel
        // is the whole entry, which keying would empty: it is kept.
        EXPECT_EQ(file[offset + length - maskStride] & 0x80, n == 1 ? 0 : 0x80);
    }
    EXPECT_EQ(expectedOffset, file.size());
}

}  // namespace
}  // namespace yz::convert

namespace yz::convert {
namespace {

// Keying chosen per size on the drawn entries: --key edges keeps the white
// eye of a logo on white, --soft-edges frees a disc's rim of the green it
// was drawn on.
TEST(IconSet, EdgeKeyingKeepsTheEyeAndSoftEdgesFreeTheRim) {
    const ByteBuffer logo = test::makeBmp(64, 64, [](int x, int y) {
        const bool square = x >= 16 && x < 48 && y >= 16 && y < 48;
        const bool eye = x >= 28 && x < 36 && y >= 28 && y < 36;
        return square && !eye ? imaging::Rgb{30, 90, 200} : imaging::Rgb{255, 255, 255};
    });
    const auto everywhere = draw(logo, withSizes({16}, Keying::Automatic));
    const auto edges = draw(logo, withSizes({16}, Keying::Edges));
    EXPECT_EQ(at(everywhere[0], 8, 8).a, 0);
    EXPECT_EQ(at(edges[0], 8, 8).a, 255);  // the eye
    EXPECT_EQ(at(edges[0], 8, 8).r, 255);
    EXPECT_EQ(at(edges[0], 0, 0).a, 0);

    // A yellow disc on green, its rim blended by the averaging down.
    const ByteBuffer disc = test::makeBmp(256, 256, [](int x, int y) {
        const bool inside = (x - 128) * (x - 128) + (y - 128) * (y - 128) < 90 * 90;
        return inside ? imaging::Rgb{255, 200, 0} : imaging::Rgb{46, 204, 113};
    });
    for (const bool soft : {false, true}) {
        IconSettings settings = withSizes({16, 24}, Keying::Edges);
        settings.softEdges = soft;
        int fringe = 0, partial = 0;
        for (const RgbaImage& image : draw(disc, settings))
            for (std::size_t k = 0; k < image.rgba.size(); k += 4) {
                const std::uint8_t* p = &image.rgba[k];
                if (p[3] == 0) continue;
                partial += p[3] != 255;
                // Green shows as red fallen below the disc's 255.
                fringe += p[0] < 245;
            }
        EXPECT_EQ(fringe == 0, soft) << fringe;
        EXPECT_EQ(partial > 0, soft) << partial;
    }
}

}  // namespace
}  // namespace yz::convert
