// The icon file layout, the program icon and the keying rules.
#include <gtest/gtest.h>

#include <algorithm>

#include "icon/icon_layout.h"
#include "icon/keying.h"
#include "icon/program_icon.h"
#include "icon/source_box.h"
#include "imaging/program_icon_fixture.h"

namespace yz {
namespace {

std::uint32_t le32(const ByteBuffer& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

struct SizeCase {
    int size;
    std::size_t fileLength, pixelLength, maskLength, bytesInRes;
};

class IconLayoutTest : public testing::TestWithParam<SizeCase> {};

// The writer computes the header: its fields must agree with the lengths
// the file really has, or other readers reject the icon, and its bytes with
// those the program has always written.
TEST_P(IconLayoutTest, AssembledFileMatchesItsHeader) {
    const SizeCase c = GetParam();
    const ByteBuffer pixels(c.pixelLength, 0x7F);
    const ByteBuffer f = icon::programIconFile(c.size, pixels);
    ASSERT_EQ(f.size(), c.fileLength);
    EXPECT_EQ(f, imaging::test::programIconFileOf(c.size, pixels));
    EXPECT_EQ(f[6], c.size);
    EXPECT_EQ(f[7], c.size);
    EXPECT_EQ(le32(f, 14), c.bytesInRes);
    EXPECT_EQ(le32(f, 14), f.size() - 22);
    EXPECT_EQ(le32(f, 18), 22u);
    EXPECT_EQ(le32(f, 30), 2u * c.size);
    EXPECT_EQ(le32(f, 42), c.pixelLength);
    EXPECT_TRUE(std::all_of(f.end() - c.maskLength, f.end(), [](auto b) { return b == 0; }));
    EXPECT_EQ(icon::iconFileLength(c.size), c.fileLength);
}

INSTANTIATE_TEST_SUITE_P(BothSizes, IconLayoutTest,
                         testing::Values(SizeCase{48, 9662, 9216, 384, 9640}, SizeCase{16, 1150, 1024, 64, 1128}));

TEST(IconLayout, BottomLeftPixelComesFirstAndTopRightLast) {
    EXPECT_EQ(icon::pixelOffset(48, 0, 47), 0u);
    EXPECT_EQ(icon::pixelOffset(48, 47, 0), 9212u);
    EXPECT_EQ(icon::pixelOffset(48, 0, 0), 9024u);
    EXPECT_EQ(icon::pixelOffset(16, 15, 15), 60u);
}

// The program icon is the box reduced to the size and keyed on its
// top-right pixel, whatever key was given, when automatic.
TEST(ProgramIcon, AutomaticKeyIsTheTopRightPixel) {
    for (const int n : {48, 16}) {
        imaging::RgbImage box(128, 128, {10, 20, 30});
        for (int y = 0; y < 128; ++y)
            for (int x = 64; x < 128; ++x) {
                std::uint8_t* p = box.rgb.data() + (static_cast<std::size_t>(y) * 128 + x) * 3;
                p[0] = 200;  // the right half red-ish: the key
            }
        const icon::ProgramIcon made = icon::makeProgramIcon(box, n, {1, 2, 3}, 35, true);
        ASSERT_EQ(made.pixels.size(), icon::pixelBytesFor(n));
        EXPECT_EQ(made.key, (icon::KeyColour{30, 20, 200}));
        EXPECT_EQ(made.pixels[icon::pixelOffset(n, n - 1, 0) + 3], 0);
        EXPECT_EQ(made.pixels[icon::pixelOffset(n, 0, 0) + 3], 255);
        const icon::ProgramIcon picked = icon::makeProgramIcon(box, n, {30, 20, 10}, 35, false);
        EXPECT_EQ(picked.key, (icon::KeyColour{30, 20, 10}));
        EXPECT_EQ(picked.pixels[icon::pixelOffset(n, 0, 0) + 3], 0);
        EXPECT_EQ(picked.pixels[icon::pixelOffset(n, n - 1, 0) + 3], 255);
    }
}

struct KeyCase {
    const char* name;
    int blue, green, red;
    icon::KeyColour key;
    int tolerance;
    bool transparent;
};

class KeyingTest : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyingTest, AlphaFollowsInclusiveBoundsOnEveryChannel) {
    const KeyCase c = GetParam();
    const imaging::RgbImage pixel(1, 1, {static_cast<std::uint8_t>(c.red), static_cast<std::uint8_t>(c.green),
                                         static_cast<std::uint8_t>(c.blue)});
    const ByteBuffer keyed = icon::keyedIconPixels(pixel, c.key, c.tolerance);
    ASSERT_EQ(keyed.size(), 4u);
    EXPECT_EQ(keyed[0], c.blue);
    EXPECT_EQ(keyed[1], c.green);
    EXPECT_EQ(keyed[2], c.red);
    EXPECT_EQ(keyed[3], c.transparent ? 0 : 255);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyingTest,
    testing::Values(KeyCase{"blue_minus_35", 220, 255, 255, {255, 255, 255}, 35, true},
                    KeyCase{"blue_minus_36", 219, 255, 255, {255, 255, 255}, 35, false},
                    KeyCase{"red_plus_36_only", 255, 255, 219, {255, 255, 255}, 35, false},
                    KeyCase{"plus_and_minus_35", 135, 65, 100, {100, 100, 100}, 35, true},
                    KeyCase{"green_plus_36", 100, 136, 100, {100, 100, 100}, 35, false},
                    KeyCase{"picked_red_keys_red", 0, 0, 255, {0, 0, 255}, 35, true},
                    KeyCase{"picked_red_keeps_blue", 255, 0, 0, {0, 0, 255}, 35, false},
                    KeyCase{"tolerance_0_keeps_the_key", 7, 8, 9, {7, 8, 9}, 0, false},
                    KeyCase{"tolerance_100", 0, 0, 0, {100, 100, 100}, 100, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The key is the top-right pixel, and the keyed pixels run bottom row
// first, as the icon file stores them.
TEST(Keying, TopRightKeyAndBottomUpPixels) {
    imaging::RgbImage image(2, 2, {0, 0, 0});
    image.rgb = {1, 2, 3, 31, 21, 11,    // top row: left, right (the key)
                 4, 5, 6, 30, 20, 10};  // bottom row
    const icon::KeyColour key = icon::topRightKey(image);
    EXPECT_EQ(key, (icon::KeyColour{11, 21, 31}));
    const ByteBuffer keyed = icon::keyedIconPixels(image, key, 1);
    EXPECT_EQ(keyed, (ByteBuffer{6, 5, 4, 255, 10, 20, 30, 0, 3, 2, 1, 255, 11, 21, 31, 0}));
    EXPECT_EQ(icon::topRightKey(imaging::RgbImage{}), (icon::KeyColour{0, 0, 0}));
    // The same rule on a picture with alpha: the colour, whatever its alpha.
    const imaging::RgbaImage withAlpha{2, 2, {1, 2, 3, 255, 31, 21, 11, 0, 4, 5, 6, 255, 30, 20, 10, 255}};
    EXPECT_EQ(icon::topRightKey(withAlpha), key);
    EXPECT_EQ(icon::topRightKey(imaging::RgbaImage{}), (icon::KeyColour{0, 0, 0}));
    EXPECT_TRUE(icon::keyedIconPixels(imaging::RgbImage{}, key, 35).empty());
}

}  // namespace
}  // namespace yz
