// The ICO writer: the directory and each entry as the layout asks (bitmap
// or PNG, which mask, which image size, which order), and every entry read
// back by our own reader as the image it was written from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/collect_sink.h"
#include "imaging/decoders.h"
#include "imaging/ico_writer.h"
#include "imaging/program_icon_fixture.h"

namespace yz::imaging {
namespace {

using namespace test;

std::uint32_t le16(const ByteBuffer& b, std::size_t at) { return b[at] | b[at + 1] << 8; }
std::uint32_t le32(const ByteBuffer& b, std::size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }

// Every pixel different, and a fully transparent one wherever x + y is a
// multiple of 3 plus 2, so that the mask and alpha both have something to
// say (the 1x1 image stays opaque: a bitmap with no alpha anywhere is read
// as one written before alpha existed).
Rgba pixelOf(int x, int y, int tint) {
    return {static_cast<std::uint8_t>(x * 7 + tint), static_cast<std::uint8_t>(y * 5), static_cast<std::uint8_t>(x ^ y),
            static_cast<std::uint8_t>((x + y) % 3 == 2 ? 0 : 128 + (x & 127))};
}

RgbaImage imageOf(int width, int height, int tint = 0) {
    RgbaImage image{width, height, std::vector<std::uint8_t>(4u * width * height)};
    std::uint8_t* out = image.rgba.data();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, out += 4) {
            const Rgba p = pixelOf(x, y, tint);
            out[0] = p.r, out[1] = p.g, out[2] = p.b, out[3] = p.a;
        }
    return image;
}

// Entry i's stored bytes.
ByteBuffer entryOf(const ByteBuffer& file, std::size_t i) {
    const std::size_t record = 6 + 16 * i;
    const std::size_t offset = le32(file, record + 12), length = le32(file, record + 8);
    return ByteBuffer(file.begin() + static_cast<std::ptrdiff_t>(offset),
                      file.begin() + static_cast<std::ptrdiff_t>(offset + length));
}

bool isPng(const ByteBuffer& entry) { return entry.size() > 4 && entry[0] == 0x89 && entry[1] == 'P'; }

struct LayoutCase {
    const char* name;
    IcoLayout layout;
};

class IcoWriterLayout : public testing::TestWithParam<LayoutCase> {};

// Every entry where the directory says, stored as the layout says, and read
// back alone by our reader pixel for pixel.
TEST_P(IcoWriterLayout, EachEntryIsStoredAsAskedAndReadsBack) {
    const IcoLayout& layout = GetParam().layout;
    const std::vector<RgbaImage> images{imageOf(48, 48), imageOf(1, 1, 1), imageOf(33, 33, 2), imageOf(256, 256, 3)};
    const ByteBuffer file = encodeIco(images, layout);
    ASSERT_GE(file.size(), 6u + 16 * images.size());
    EXPECT_EQ(le16(file, 0), 0u);
    EXPECT_EQ(le16(file, 2), 1u);  // an icon
    EXPECT_EQ(le16(file, 4), images.size());
    std::size_t next = 6 + 16 * images.size();
    for (std::size_t i = 0; i < images.size(); ++i) {
        const RgbaImage& image = images[i];
        const int n = image.width;
        SCOPED_TRACE(n);
        const std::size_t record = 6 + 16 * i;
        EXPECT_EQ(file[record], n & 0xFF);
        EXPECT_EQ(file[record + 1], n & 0xFF);
        EXPECT_EQ(le16(file, record + 2), 0u);  // no palette, reserved
        EXPECT_EQ(le16(file, record + 4), 1u);
        EXPECT_EQ(le16(file, record + 6), 32u);
        ASSERT_EQ(le32(file, record + 12), next);
        next += le32(file, record + 8);
        ASSERT_LE(next, file.size());
        const ByteBuffer entry = entryOf(file, i);

        const bool png = layout.pngFrom && n >= *layout.pngFrom;
        ASSERT_EQ(isPng(entry), png);
        if (!png) {
            const std::size_t colour = 4u * n * n, maskStride = (n + 31) / 32 * 4, mask = maskStride * n;
            ASSERT_EQ(entry.size(), 40 + colour + mask);
            EXPECT_EQ(le32(entry, 0), 40u);
            EXPECT_EQ(le32(entry, 4), static_cast<std::uint32_t>(n));
            EXPECT_EQ(le32(entry, 8), 2u * n);
            EXPECT_EQ(le32(entry, 16), 0u);  // no compression
            EXPECT_EQ(le32(entry, 20), layout.imageSizeCountsMask ? colour + mask : colour);
            // The mask's first row is the picture's bottom one.
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    const bool set = entry[40 + colour + (n - 1 - y) * maskStride + x / 8] & (0x80 >> (x % 8));
                    ASSERT_EQ(set, layout.mask == IcoMask::Transparent && pixelOf(x, y, 0).a == 0) << x << "," << y;
                }
        }

        CollectSink back;
        const std::vector<RgbaImage> alone{image};
        const Status read = decodeIco(encodeIco(alone, layout), back);
        ASSERT_TRUE(read.ok()) << read.error;
        ASSERT_TRUE(back.complete());
        ASSERT_EQ(back.width, n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * n + x) * 4];
                ASSERT_EQ(back.argbAt(x, y), argb(Rgba{p[0], p[1], p[2], p[3]})) << x << "," << y;
            }
    }
    EXPECT_EQ(next, file.size());
}

INSTANTIATE_TEST_SUITE_P(
    Table, IcoWriterLayout,
    testing::Values(LayoutCase{"Default", {}},
                    LayoutCase{"BitmapsOnlyClearMask", {std::nullopt, IcoMask::Clear, false, IcoOrder::AsGiven}},
                    LayoutCase{"PngFrom33", {33, IcoMask::Transparent, false, IcoOrder::AsGiven}},
                    LayoutCase{"PngForAll", {1, IcoMask::Clear, true, IcoOrder::AsGiven}}),
    [](const auto& info) { return std::string(info.param.name); });

// Smallest first sorts by width alone: two images of one width keep the
// order they came in.
TEST(IcoWriter, SmallestFirstKeepsTheOrderWithinAWidth) {
    const std::vector<RgbaImage> images{imageOf(32, 32, 0), imageOf(16, 16, 1), imageOf(256, 256, 2),
                                        imageOf(16, 16, 3)};
    const ByteBuffer given = encodeIco(images);
    const ByteBuffer sorted = encodeIco(images, {.order = IcoOrder::SmallestFirst});
    const std::size_t order[] = {1, 3, 0, 2};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(sorted[6 + 16 * k], images[order[k]].width & 0xFF);
        EXPECT_EQ(entryOf(sorted, k), entryOf(given, order[k])) << k;
    }
    EXPECT_EQ(sorted.size(), given.size());
}

// The program's files, whose bytes before the pixels were once copied from
// a template, come out of the writer with the same bytes.
TEST(IcoWriter, TheProgramsLayoutGivesItsFilesBytes) {
    for (const int n : {48, 16}) {
        const RgbaImage image = imageOf(n, n);
        ByteBuffer pixels;  // as the program holds them: bottom row first, blue, green, red, alpha
        for (int y = n - 1; y >= 0; --y)
            for (int x = 0; x < n; ++x) {
                const Rgba p = pixelOf(x, y, 0);
                pixels.insert(pixels.end(), {p.b, p.g, p.r, p.a});
            }
        const std::vector<RgbaImage> one{image};
        const IcoLayout programs{std::nullopt, IcoMask::Clear, false, IcoOrder::AsGiven};
        EXPECT_EQ(encodeIco(one, programs), programIconFileOf(n, pixels)) << n;
        // Pixels already in the bitmap's order give the same file, under
        // either layout.
        EXPECT_EQ(encodeIcoBitmap(n, pixels, programs), programIconFileOf(n, pixels)) << n;
        EXPECT_EQ(encodeIcoBitmap(n, pixels), encodeIco(one)) << n;
    }
}

// A short buffer of pixels in the bitmap's order: what it holds of whole
// pixels goes in, the rest (a pixel cut short too) is transparent black.
TEST(IcoWriter, AShortBitmapBufferIsPaddedWithTransparentBlack) {
    const int n = 16;
    const IcoLayout programs{std::nullopt, IcoMask::Clear, false, IcoOrder::AsGiven};
    ByteBuffer whole(4u * n * n, 0);
    for (std::size_t k = 0; k < 4 * 25; ++k) whole[k] = static_cast<std::uint8_t>(k + 1);
    ByteBuffer shortBuffer(whole.begin(), whole.begin() + 4 * 25);
    shortBuffer.insert(shortBuffer.end(), {9, 9, 9});  // the 26th pixel, cut short
    EXPECT_EQ(encodeIcoBitmap(n, shortBuffer, programs), programIconFileOf(n, whole));
    EXPECT_EQ(encodeIcoBitmap(n, {}, programs), programIconFileOf(n, ByteBuffer(4u * n * n, 0)));
}

}  // namespace
}  // namespace yz::imaging
