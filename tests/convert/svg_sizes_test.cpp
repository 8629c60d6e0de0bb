// An SVG becomes icons whose every size is the vector drawn at that size:
// each entry matches librsvg's own rsvg-convert of the same file at that
// size, and so scores better against that ideal than the same size reduced
// from a large rendering. The designs come from tests/convert/svg_designs.py.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "convert/icon_set.h"
#include "icon/icon_check.h"
#include "imaging/ico_writer.h"
#include "imaging/svg.h"
#include "support/read_back.h"
#include "support/run_converter.h"

namespace yz::convert {
namespace {

using namespace yz::test;

// Sizes every design is drawn at. The tests pair drawn.value[i] with kSizes[i], so they count on
// drawSizes returning its images in the order asked.
const std::vector<int> kSizes{16, 20, 24, 32, 40, 48, 64, 256};
// Names of the .svg files that svg_designs.py writes into the test's folder in SetUp. "wide" is
// the 100x50 design the padding test relies on.
const char* const kDesigns[] = {"shapes", "gradients", "strokes", "text", "transparency", "wide"};

// The largest difference of premultiplied channels (0..255), and their mean
// difference: colour under near-transparent pixels counts for what it shows.
struct Difference {
    int largest = 0;
    double mean = 0;
};

// Each colour channel is scaled by its pixel's alpha, with rounding, before the compare; alpha is
// compared as it stands. Red 200 at alpha 128 counts as (200*128+127)/255 = 100, so it differs by
// 100 from red 200 at alpha 255, although the straight values agree.
Difference differenceOf(const imaging::RgbaImage& a, const imaging::RgbaImage& b) {
    Difference d;
    EXPECT_EQ(a.rgba.size(), b.rgba.size());
    // Differing sizes are already recorded as a failure above. They, and an empty pair that would
    // divide by zero below, score 255, so any bound the caller checks fails.
    if (a.rgba.size() != b.rgba.size() || a.rgba.empty()) return {255, 255};
    double sum = 0;
    for (std::size_t i = 0; i < a.rgba.size(); i += 4)
        for (int c = 0; c < 4; ++c) {
            const int va = c == 3 ? a.rgba[i + 3] : (a.rgba[i + c] * a.rgba[i + 3] + 127) / 255;
            const int vb = c == 3 ? b.rgba[i + 3] : (b.rgba[i + c] * b.rgba[i + 3] + 127) / 255;
            d.largest = std::max(d.largest, std::abs(va - vb));
            sum += std::abs(va - vb);
        }
    // The sum covers every channel of every pixel, so it is divided by the byte count, which is
    // pixels times four.
    d.mean = sum / static_cast<double>(a.rgba.size());
    return d;
}

class SvgSizes : public InTemporaryFolder {
protected:
    // The skips come before the base SetUp. That SetUp must run and succeed before dir_ is used
    // for the design script.
    void SetUp() override {
        if (!imaging::svgSupported()) GTEST_SKIP() << "this build draws no SVG";
        if (std::system("command -v rsvg-convert >/dev/null") != 0) GTEST_SKIP() << "no rsvg-convert (librsvg2-bin)";
        if (std::system("/usr/bin/python3 -c '' 2>/dev/null") != 0) GTEST_SKIP() << "no python3";
        InTemporaryFolder::SetUp();
        if (HasFatalFailure()) return;
        // YZICON_TESTS_DIR is joined to the adjacent literals at compile time. The single quotes
        // keep a path with spaces as one shell word.
        const std::string make = "/usr/bin/python3 '" YZICON_TESTS_DIR "/convert/svg_designs.py' '" + dir_.string() + "'";
        ASSERT_EQ(std::system(make.c_str()), 0);
    }

    // rsvg-convert's drawing of the design at width x height, its dashes
    // drawn solid as ours are.
    imaging::RgbaImage ideal(const std::string& design, int width, int height) {
        // For example "wide-32x16.png". The 1024 test reads its rendering back by this same
        // pattern.
        const std::string png = design + "-" + std::to_string(width) + "x" + std::to_string(height) + ".png";
        writeBytes(dir_ / "user-style.css", ByteBuffer(imaging::kSvgUserStyle.begin(), imaging::kSvgUserStyle.end()));
        const std::string command = "cd '" + dir_.string() + "' && rsvg-convert -s user-style.css -w " +
                                    std::to_string(width) + " -h " + std::to_string(height) + " -o '" + png + "' '" +
                                    design + ".svg'";
        // EXPECT rather than ASSERT, since this helper returns a value. A failed command is
        // recorded, and the PNG is still read.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return pixelsOf(bytesOf(dir_ / png));
    }
};

TEST_F(SvgSizes, EverySizeMatchesRsvgConvertAtThatSize) {
    for (const char* design : kDesigns) {
        const ByteBuffer svg = bytesOf(dir_ / (std::string(design) + ".svg"));
        IconSettings settings;
        settings.sizes = kSizes;
        settings.keying = Keying::None;
        const auto drawn = drawSizes(svg, settings);
        ASSERT_TRUE(drawn.ok()) << design << ": " << drawn.error;
        for (std::size_t i = 0; i < kSizes.size(); ++i) {
            const Difference d = differenceOf(drawn.value[i], ideal(design, kSizes[i], kSizes[i]));
            // Allows at most one step of 255 in any premultiplied channel, at every size of every
            // design.
            EXPECT_LE(d.largest, 1) << design << " at " << kSizes[i];
        }
    }
}

TEST_F(SvgSizes, PaddedAndCroppedAreTheVectorAtThePlacedSize) {
    // The 100x50 design: padded, it is drawn 2:1 in the middle of the
    // square; cropped, its centre square of a 2:1 drawing.
    const ByteBuffer svg = bytesOf(dir_ / "wide.svg");
    for (const int size : {16, 48, 256}) {
        IconSettings settings;
        settings.sizes = {size};
        settings.keying = Keying::None;
        settings.fit = Fit::Pad;
        const auto padded = drawSizes(svg, settings);
        settings.fit = Fit::Crop;
        const auto cropped = drawSizes(svg, settings);
        ASSERT_TRUE(padded.ok() && cropped.ok()) << padded.error << cropped.error;
        // half is size x size/2, for the padded band. twice is 2*size x size, and its middle
        // columns are the crop. At 16 these are 16x8 and 32x16.
        const imaging::RgbaImage half = ideal("wide", size, size / 2), twice = ideal("wide", size * 2, size);
        // Zero-filled, so the rows above and below the band stay fully transparent.
        imaging::RgbaImage expectPad{size, size, std::vector<std::uint8_t>(std::size_t(size) * size * 4, 0)};
        imaging::RgbaImage expectCrop{size, size, {}};
        // At 16, the 8 rows of half land on rows (16-8)/2 = 4 through 11.
        for (int y = 0; y < size / 2; ++y)
            std::copy_n(half.rgba.begin() + std::ptrdiff_t(y) * size * 4, size * 4,
                        expectPad.rgba.begin() + std::ptrdiff_t(y + (size - size / 2) / 2) * size * 4);
        // Row y of twice starts at pixel y*2*size, and columns size/2 to size/2+size are its
        // middle. At 16 that is columns 8 through 23 of each 32-wide row.
        for (int y = 0; y < size; ++y)
            expectCrop.rgba.insert(expectCrop.rgba.end(), twice.rgba.begin() + (std::ptrdiff_t(y) * 2 * size + size / 2) * 4,
                                   twice.rgba.begin() + (std::ptrdiff_t(y) * 2 * size + size / 2 + size) * 4);
        EXPECT_LE(differenceOf(padded.value.front(), expectPad).largest, 1) << size;
        EXPECT_LE(differenceOf(cropped.value.front(), expectCrop).largest, 1) << size;
    }
}

TEST_F(SvgSizes, SixteenFromTheVectorBeatsSixteenReducedFromTheLargeRendering) {
    for (const char* design : kDesigns) {
        const ByteBuffer svg = bytesOf(dir_ / (std::string(design) + ".svg"));
        const imaging::RgbaImage target = ideal(design, 16, 16);
        IconSettings settings;
        settings.sizes = {16};
        settings.keying = Keying::None;
        const auto direct = drawSizes(svg, settings);
        // The large rendering as rsvg-convert draws it, then reduced as
        // any picture is.
        ideal(design, 1024, 1024);
        // The call above discards its image. It is made for the PNG it leaves in dir_, which is
        // then converted as an ordinary picture with the same settings.
        const auto reduced = drawSizes(bytesOf(dir_ / (std::string(design) + "-1024x1024.png")), settings);
        ASSERT_TRUE(direct.ok() && reduced.ok()) << direct.error << reduced.error;
        const Difference fromVector = differenceOf(direct.value.front(), target);
        const Difference fromLarge = differenceOf(reduced.value.front(), target);
        std::printf("[ svg 16   ] %-13s from the vector: mean %.3f, largest %3d; reduced from 1024: mean %.3f, "
                    "largest %3d\n",
                    design, fromVector.mean, fromVector.largest, fromLarge.mean, fromLarge.largest);
        // The vector drawing must be nearer on average than the reduced one, and still within one
        // step everywhere, as in the first test.
        EXPECT_LT(fromVector.mean, fromLarge.mean) << design;
        EXPECT_LE(fromVector.largest, 1) << design;
    }
}

TEST_F(SvgSizes, ConverterWritesEveryFormatFromAnSvg) {
    const Outcome ico = runConverter({"--sizes", "windows", "-o", "icon.ico", "gradients.svg"}, dir_, dir_);
    ASSERT_EQ(ico.exitCode, 0) << ico.err;
    IconSettings settings;
    settings.sizes.assign(std::begin(icon::kWindowsSizes), std::end(icon::kWindowsSizes));
    const auto drawn = drawSizes(bytesOf(dir_ / "gradients.svg"), settings);
    ASSERT_TRUE(drawn.ok()) << drawn.error;
    auto sorted = drawn.value;
    // The expected file holds its entries from the smallest width up. stable_sort keeps drawSizes'
    // order among entries of equal width, so the expected bytes are fixed.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.width < b.width; });
    EXPECT_EQ(bytesOf(dir_ / "icon.ico"), imaging::encodeIco(sorted));
    // The program's own icon: the 128x128 box draws the SVG like any picture.
    const Outcome program = runConverter({"-o", "program.ico", "shapes.svg"}, dir_, dir_);
    ASSERT_EQ(program.exitCode, 0) << program.err;
    // Without --sizes, the output is checked only by its exact byte length.
    EXPECT_EQ(bytesOf(dir_ / "program.ico").size(), 9662u);
    // For these outputs only a clean exit is checked, not their contents.
    for (const char* output : {"mac.icns", "one.png"}) {
        const Outcome r = runConverter({"-o", output, "text.svg"}, dir_, dir_);
        EXPECT_EQ(r.exitCode, 0) << output << ": " << r.err;
    }
    const Outcome favicon = runConverter({"--favicon", "site", "transparency.svg"}, dir_, dir_);
    EXPECT_EQ(favicon.exitCode, 0) << favicon.err;
    // Of the favicon folder's contents, only icon-512.png is looked for.
    EXPECT_TRUE(fs::exists(dir_ / "site" / "icon-512.png"));
}

}  // namespace
}  // namespace yz::convert
