// The PNG decoder: every colour type and bit depth, palette and tRNS
// transparency, Adam7 interlacing, and damaged or hostile files refused with
// the library's reason.
#include <gtest/gtest.h>

#include "imaging/collect_sink.h"
#include "imaging/corpus_files.h"
#include "imaging/decoder_cases.h"
#include "imaging/decoders.h"
#include "imaging/dib_fixture.h"
#include "imaging/png_fixture.h"
#include "imaging/render.h"

namespace yz::imaging {
namespace {

using namespace test;
using ::testing::TestWithParam;

PngPicture picture(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colour,
                   std::vector<std::uint16_t> samples) {
    PngPicture p;
    p.width = width;
    p.height = height;
    p.bitDepth = depth;
    p.colourType = colour;
    p.samples = std::move(samples);
    return p;
}

PngPicture withPalette(PngPicture p, ByteBuffer palette, ByteBuffer alphas = {}) {
    p.palette = std::move(palette);
    p.transparency = std::move(alphas);
    return p;
}

PngPicture withTransparency(PngPicture p, ByteBuffer key) {
    p.transparency = std::move(key);
    return p;
}

// Cases a reader is most likely to get wrong; the sweep further down covers
// every colour type and depth against a computed expectation.
std::vector<GoodPicture> goodPngs() {
    const ByteBuffer threeColours{10, 20, 30, 40, 50, 60, 70, 80, 90};
    return {
        // Below 8 bits, samples stretch to the full range; rows are padded
        // to whole bytes (10 pixels at 1 bit take 2 bytes a row).
        {"Grey1WidthTen", pngFile(picture(10, 2, 1, kGrey, {1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0})),
         10, 2, {{0, 0, 0xFFFFFFFF}, {1, 0, 0xFF000000}, {9, 0, 0xFFFFFFFF}, {1, 1, 0xFFFFFFFF}, {8, 1, 0xFFFFFFFF}}},
        {"Grey2", pngFile(picture(4, 1, 2, kGrey, {0, 1, 2, 3})), 4, 1,
         {{0, 0, 0xFF000000}, {1, 0, 0xFF555555}, {2, 0, 0xFFAAAAAA}, {3, 0, 0xFFFFFFFF}}},
        {"Grey16", pngFile(picture(1, 1, 16, kGrey, {0xABCD})), 1, 1, {{0, 0, 0xFFABABAB}}},
        // tRNS names one grey (or one colour) that is fully transparent.
        {"Grey8KeyedByTrns", pngFile(withTransparency(picture(2, 1, 8, kGrey, {0x40, 0x41}), {0, 0x40})), 2, 1,
         {{0, 0, 0x00404040}, {1, 0, 0xFF414141}}},
        {"Grey16KeyedByTrns",
         pngFile(withTransparency(picture(2, 1, 16, kGrey, {0x1234, 0x1235}), {0x12, 0x34})), 2, 1,
         {{0, 0, 0x00121212}, {1, 0, 0xFF121212}}},
        {"Rgb8KeyedByTrns",
         pngFile(withTransparency(picture(2, 1, 8, kRgb, {1, 2, 3, 1, 2, 4}), {0, 1, 0, 2, 0, 3})), 2, 1,
         {{0, 0, 0x00010203}, {1, 0, 0xFF010204}}},
        {"Rgb16", pngFile(picture(1, 1, 16, kRgb, {0x12FF, 0x3400, 0xFFFF})), 1, 1, {{0, 0, 0xFF1234FF}}},
        // A tRNS shorter than the palette leaves the entries past it opaque.
        {"Palette4WithShortTrns",
         pngFile(withPalette(picture(3, 1, 4, kPalette, {0, 1, 2}), threeColours, {0x00, 0x80})), 3, 1,
         {{0, 0, 0x000A141E}, {1, 0, 0x8028323C}, {2, 0, 0xFF46505A}}},
        {"Palette1", pngFile(withPalette(picture(2, 1, 1, kPalette, {1, 0}), {1, 2, 3, 4, 5, 6})), 2, 1,
         {{0, 0, 0xFF040506}, {1, 0, 0xFF010203}}},
        {"GreyAlpha8", pngFile(picture(1, 1, 8, kGreyAlpha, {0x80, 0x40})), 1, 1, {{0, 0, 0x40808080}}},
        {"RgbAlpha16", pngFile(picture(1, 1, 16, kRgbAlpha, {0x1100, 0x22FF, 0x3380, 0x8000})), 1, 1,
         {{0, 0, 0x80112233}}},
    };
}

class GoodPngTest : public TestWithParam<GoodPicture> {};

TEST_P(GoodPngTest, DecodesEveryRowAndTheProbedPixels) { expectPicture(decodePng, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Layouts, GoodPngTest, ::testing::ValuesIn(goodPngs()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Every colour type and bit depth, plain and interlaced ----

struct Layout {
    std::uint8_t colour;
    std::uint8_t depth;
};

std::string layoutName(const Layout& l) {
    const char* names[] = {"Grey", "", "Rgb", "Palette", "GreyAlpha", "", "RgbAlpha"};
    return std::string(names[l.colour]) + std::to_string(l.depth);
}

// A 13x11 picture (odd sides, so every Adam7 pass has a ragged edge) of
// samples spread over the whole range of the depth; palettes have as many
// entries as the depth can index, each a distinct colour with its own alpha.
PngPicture sweepPicture(const Layout& l) {
    PngPicture p = picture(13, 11, l.depth, l.colour, {});
    const std::uint32_t top = (1u << l.depth) - 1;
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < std::size_t{13} * 11 * channelsOf(l.colour); ++i) {
        state = state * 1103515245u + 12345u;
        p.samples.push_back(static_cast<std::uint16_t>((state >> 8) % (top + 1)));
    }
    if (l.colour == kPalette) {
        for (std::uint32_t i = 0; i <= top; ++i) {
            p.palette.insert(p.palette.end(), {static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(255 - i),
                                               static_cast<std::uint8_t>(i * 3 + 1)});
            p.transparency.push_back(static_cast<std::uint8_t>(255 - i * 5));
        }
    }
    return p;
}

// What a sample of `depth` bits is at 8 bits: low depths stretch to the
// full range, 16 bits keep their high byte.
std::uint8_t eightBit(std::uint16_t sample, int depth) {
    if (depth == 16) return static_cast<std::uint8_t>(sample >> 8);
    return static_cast<std::uint8_t>(sample * 255 / ((1 << depth) - 1));
}

Rgba expectedPixel(const PngPicture& p, std::size_t index) {
    const int channels = channelsOf(p.colourType);
    const std::uint16_t* s = &p.samples[index * channels];
    const int d = p.bitDepth;
    switch (p.colourType) {
        case kGrey: return {eightBit(s[0], d), eightBit(s[0], d), eightBit(s[0], d), 255};
        case kRgb: return {eightBit(s[0], d), eightBit(s[1], d), eightBit(s[2], d), 255};
        case kPalette: return {p.palette[3 * s[0]], p.palette[3 * s[0] + 1], p.palette[3 * s[0] + 2], p.transparency[s[0]]};
        case kGreyAlpha: return {eightBit(s[0], d), eightBit(s[0], d), eightBit(s[0], d), eightBit(s[1], d)};
    }
    return {eightBit(s[0], d), eightBit(s[1], d), eightBit(s[2], d), eightBit(s[3], d)};
}

class PngLayoutTest : public TestWithParam<Layout> {};

TEST_P(PngLayoutTest, PlainAndInterlacedBothDecodeToTheSamples) {
    PngPicture p = sweepPicture(GetParam());
    for (const bool interlaced : {false, true}) {
        p.interlaced = interlaced;
        CollectSink sink;
        const Status r = decodePng(pngFile(p), sink);
        ASSERT_TRUE(r.ok()) << r.error;
        ASSERT_TRUE(sink.complete());
        ASSERT_EQ(sink.width, 13);
        ASSERT_EQ(sink.height, 11);
        for (std::size_t i = 0; i < sink.pixels.size(); ++i)
            ASSERT_EQ(argb(sink.pixels[i]), argb(expectedPixel(p, i))) << (interlaced ? "interlaced" : "plain")
                                                                      << ", pixel " << i;
#ifdef YZICON_HAVE_QT
        // Qt's reader (libpng) agrees; it rounds 16-bit samples to 8 where
        // we keep the high byte, so those may differ by one.
        const ByteBuffer file = pngFile(p);
        const QImage qt = QImage::fromData(file.data(), static_cast<int>(file.size()), "PNG")
                              .convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(qt.isNull());
        const auto d = corpus::compareWithQt(sink, qt, {0, 0, 13, 11});
        EXPECT_LE(d.largest, p.bitDepth == 16 ? 1 : 0) << d.pixels << " pixels differ, first at " << d.firstX << ","
                                                       << d.firstY;
#endif
    }
}

// Into an area average, an interlaced picture's passes go as they come,
// nothing held, and add up to exactly what the same picture stored plain
// does, whatever the targets' sizes (smaller, the same, larger).
TEST_P(PngLayoutTest, InterlacedPassesAverageExactlyAsPlainRows) {
    PngPicture p = sweepPicture(GetParam());
    const std::vector<TargetSize> targets{{5, 4}, {13, 11}, {1, 1}, {27, 23}};
    const ByteBuffer plain = pngFile(p);
    p.interlaced = true;
    const ByteBuffer interlaced = pngFile(p);
    AlphaAreaAverage fromRows(targets), fromPasses(targets);
    ASSERT_TRUE(decodePng(plain, fromRows).ok());
    ASSERT_TRUE(decodePng(interlaced, fromPasses).ok());
    for (std::size_t i = 0; i < targets.size(); ++i) EXPECT_EQ(fromPasses.finish(i).rgba, fromRows.finish(i).rgba) << i;
    EXPECT_EQ(fromPasses.sawTransparency(), fromRows.sawTransparency());
    EXPECT_EQ(renderPicture(interlaced, 5, 7, kFace).value.rgb, renderPicture(plain, 5, 7, kFace).value.rgb);
}

INSTANTIATE_TEST_SUITE_P(
    EveryLayout, PngLayoutTest,
    ::testing::Values(Layout{kGrey, 1}, Layout{kGrey, 2}, Layout{kGrey, 4}, Layout{kGrey, 8}, Layout{kGrey, 16},
                      Layout{kRgb, 8}, Layout{kRgb, 16}, Layout{kPalette, 1}, Layout{kPalette, 2},
                      Layout{kPalette, 4}, Layout{kPalette, 8}, Layout{kGreyAlpha, 8}, Layout{kGreyAlpha, 16},
                      Layout{kRgbAlpha, 8}, Layout{kRgbAlpha, 16}),
    [](const auto& info) { return layoutName(info.param); });

// Interlaced pictures smaller than Adam7's 8x8 tile leave passes empty.
TEST(Png, InterlacedPicturesWithEmptyPasses) {
    for (const auto& [w, h] : {std::pair{1u, 1u}, {2u, 1u}, {1u, 5u}, {3u, 2u}, {5u, 5u}}) {
        PngPicture p = picture(w, h, 8, kRgb, {});
        for (std::uint32_t i = 0; i < w * h * 3; ++i) p.samples.push_back(static_cast<std::uint16_t>(i * 11 % 256));
        p.interlaced = true;
        CollectSink sink;
        const Status r = decodePng(pngFile(p), sink);
        ASSERT_TRUE(r.ok()) << w << "x" << h << ": " << r.error;
        ASSERT_TRUE(sink.complete());
        for (std::size_t i = 0; i < sink.pixels.size(); ++i)
            EXPECT_EQ(argb(sink.pixels[i]), argb(expectedPixel(p, i))) << w << "x" << h << " pixel " << i;
    }
}

// A plain file goes out a row at a time, top first, as it is inflated.
TEST(Png, RowsArriveTopDown) {
    CollectSink sink;
    ASSERT_TRUE(decodePng(pngFile(picture(1, 3, 8, kGrey, {1, 2, 3})), sink).ok());
    EXPECT_EQ(sink.order, (std::vector<int>{0, 1, 2}));
}

// ---- Damaged and hostile files ----

// A valid 2x2 8-bit palette file with a two-entry PLTE.
ByteBuffer validPng() { return pngFile(withPalette(picture(2, 2, 8, kPalette, {0, 1, 1, 0}), {1, 2, 3, 4, 5, 6})); }

constexpr std::size_t kIhdrData = 16;  // signature 8, length 4, type 4

// Rewrites the CRC of the chunk at `at` so that only the change made counts.
void fixCrc(ByteBuffer& b, std::size_t at) {
    const std::uint32_t length = static_cast<std::uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
    const uLong crc = crc32(crc32(0, nullptr, 0), b.data() + at + 4, 4 + length);
    for (int i = 0; i < 4; ++i) b[at + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
}

void setIhdr(ByteBuffer& b, std::size_t field, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) b[kIhdrData + field + i] = static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - i)));
    fixCrc(b, 8);
}

// Replaces the first chunk of `type` by `replacement` (whole chunks).
void replaceChunk(ByteBuffer& b, const char (&type)[5], const ByteBuffer& replacement) {
    const std::size_t at = findChunk(b, type);
    const std::uint32_t length = static_cast<std::uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
    b.erase(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + 12 + length));
    b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), replacement.begin(), replacement.end());
}

ByteBuffer idatOf(const PngPicture& p) { return pngChunk("IDAT", zlibCompressed(pngScanlines(p))); }

// Found out from the signature and the chunks before the image data.
std::vector<Spoiled> badPngHeaders() {
    return {
        {"Empty", [](ByteBuffer& b) { b.clear(); }},
        {"SignatureOnly", [](ByteBuffer& b) { b.resize(8); }},
        {"SignatureWrong", [](ByteBuffer& b) { b[4] = '\n'; }},
        {"IhdrCut", [](ByteBuffer& b) { b.resize(20); }},
        {"IhdrCrcWrong", [](ByteBuffer& b) { b[29] ^= 1; }},
        {"IhdrNotFirst", [](ByteBuffer& b) { replaceChunk(b, "IHDR", pngChunk("tEXt", ByteBuffer{'a', 0, 'b'})); }},
        {"WidthZero", [](ByteBuffer& b) { setIhdr(b, 0, 0, 4); }},
        {"HeightZero", [](ByteBuffer& b) { setIhdr(b, 4, 0, 4); }},
        {"Width65536", [](ByteBuffer& b) { setIhdr(b, 0, 65536, 4); }},
        {"WidthTwoToThe31", [](ByteBuffer& b) { setIhdr(b, 0, 0x80000000u, 4); }},
        {"WidthAllOnes", [](ByteBuffer& b) { setIhdr(b, 0, 0xFFFFFFFFu, 4); }},
        // Each side within the limit, 2^31 pixels together.
        {"TwoToThe31Pixels", [](ByteBuffer& b) { setIhdr(b, 0, 65535, 4), setIhdr(b, 4, 32769, 4); }},
        {"BitDepth3", [](ByteBuffer& b) { setIhdr(b, 8, 3, 1); }},
        {"Palette16Bits", [](ByteBuffer& b) { setIhdr(b, 8, 16, 1); }},
        {"ColourType5", [](ByteBuffer& b) { setIhdr(b, 9, 5, 1); }},
        {"RgbAt4Bits", [](ByteBuffer& b) { setIhdr(b, 8, 4, 1), setIhdr(b, 9, kRgb, 1); }},
        {"CompressionMethod1", [](ByteBuffer& b) { setIhdr(b, 10, 1, 1); }},
        {"FilterMethod1", [](ByteBuffer& b) { setIhdr(b, 11, 1, 1); }},
        {"InterlaceMethod2", [](ByteBuffer& b) { setIhdr(b, 12, 2, 1); }},
        {"PaletteMissing", [](ByteBuffer& b) { replaceChunk(b, "PLTE", {}); }},
        {"PaletteNotWholeEntries", [](ByteBuffer& b) { replaceChunk(b, "PLTE", pngChunk("PLTE", ByteBuffer(7, 1))); }},
        {"PaletteLongerThanTheDepthIndexes",
         [](ByteBuffer& b) {
             b = pngFile(withPalette(picture(2, 1, 1, kPalette, {0, 1}), ByteBuffer(9, 1)));
         }},
        {"ImageDataMissing", [](ByteBuffer& b) { replaceChunk(b, "IDAT", {}); }},
        {"ChunkLengthHuge",
         [](ByteBuffer& b) {
             ByteBuffer chunk = pngChunk("tEXt", ByteBuffer{'a', 0, 'b'});
             chunk[0] = 0xFF, chunk[1] = 0xFF, chunk[2] = 0xFF, chunk[3] = 0xF0;
             b.insert(b.begin() + 33, chunk.begin(), chunk.end());
         }},
        // One row more than 2^30 pixels.
        {"MoreThanTwoToThe30Pixels", [](ByteBuffer& b) { setIhdr(b, 0, 65535, 4), setIhdr(b, 4, 16385, 4); }},
        // 65535 x 2049 interlaced: 512 MiB and a bit to hold.
        {"InterlacedTooLargeToHold",
         [](ByteBuffer& b) {
             b = pngFile(withPalette(picture(1, 1, 8, kPalette, {0}), {1, 2, 3}));
             setIhdr(b, 0, 65535, 4), setIhdr(b, 4, 2049, 4), setIhdr(b, 12, 1, 1);
         }},
    };
}

class BadPngHeaderTest : public TestWithParam<Spoiled> {};

TEST_P(BadPngHeaderTest, FailsWithAReasonAndDeliversNoRows) {
    ByteBuffer file = validPng();
    GetParam().spoil(file);
    expectRefusedBeforeAnyRow(decodePng, file);
}

INSTANTIATE_TEST_SUITE_P(Malformed, BadPngHeaderTest, ::testing::ValuesIn(badPngHeaders()),
                         [](const auto& info) { return std::string(info.param.name); });

// Found out while inflating: some rows may have gone out, but the file is
// refused, never drawn with rows made up.
std::vector<Spoiled> badPngData() {
    return {
        {"CutInTheImageData", [](ByteBuffer& b) { b.resize(findChunk(b, "IDAT") + 12); }},
        {"ImageDataCrcWrong", [](ByteBuffer& b) { b[findChunk(b, "IDAT") + 9] ^= 0x10, fixCrc(b, 8); }},
        {"ImageDataChecksumWrong",
         [](ByteBuffer& b) {
             const std::size_t at = findChunk(b, "IDAT");
             const std::size_t length = b[at + 3];
             b[at + 8 + length - 1] ^= 1;  // the last byte of zlib's Adler-32
             fixCrc(b, at);
         }},
        {"ImageDataNotZlib",
         [](ByteBuffer& b) { replaceChunk(b, "IDAT", pngChunk("IDAT", ByteBuffer{0x12, 0x34, 0x56, 0x78, 0x9A})); }},
        // Valid zlib holding one row of two.
        {"ImageDataOneRowShort",
         [](ByteBuffer& b) { replaceChunk(b, "IDAT", idatOf(picture(2, 1, 8, kPalette, {0, 1}))); }},
        {"FilterType5",
         [](ByteBuffer& b) {
             ByteBuffer raw = pngScanlines(picture(2, 2, 8, kPalette, {0, 1, 1, 0}));
             raw[3] = 5;  // the second row's filter byte
             replaceChunk(b, "IDAT", pngChunk("IDAT", zlibCompressed(raw)));
         }},
        {"InterlacedCutInTheImageData",
         [](ByteBuffer& b) {
             PngPicture p = sweepPicture({kRgbAlpha, 8});
             p.interlaced = true;
             b = pngFile(p);
             b.resize(findChunk(b, "IDAT") + 100);
         }},
    };
}

class BadPngDataTest : public TestWithParam<Spoiled> {};

TEST_P(BadPngDataTest, FailsWithAReason) {
    ByteBuffer file = validPng();
    GetParam().spoil(file);
    CollectSink sink;
    const Status r = decodePng(file, sink);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error.rfind("png: ", 0), 0u) << r.error;
    EXPECT_GT(r.error.size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(Malformed, BadPngDataTest, ::testing::ValuesIn(badPngData()),
                         [](const auto& info) { return std::string(info.param.name); });

// Image data that does not inflate is damage in the file and is called so,
// whichever part of the zlib stream is wrong: never a want of memory, never
// the library's bare "stream error".
TEST(Png, ImageDataThatDoesNotInflateIsCalledDamaged) {
    const std::pair<const char*, ByteBuffer> streams[] = {
        // A zlib header, then a final deflate block of the reserved type 3.
        {"reserved block type", ByteBuffer{0x78, 0x9C, 0x07, 0x00, 0x00, 0x00, 0x00, 0x01}},
        {"no zlib header", ByteBuffer{0x12, 0x34, 0x56, 0x78, 0x9A}},
        {"checksum wrong", [] {
             ByteBuffer z = zlibCompressed(pngScanlines(picture(2, 2, 8, kPalette, {0, 1, 1, 0})));
             z.back() ^= 1;
             return z;
         }()},
    };
    for (const auto& [what, stream] : streams) {
        ByteBuffer file = validPng();
        replaceChunk(file, "IDAT", pngChunk("IDAT", stream));
        CollectSink sink;
        EXPECT_EQ(decodePng(file, sink).error, "png: damaged: the image data does not inflate") << what;
    }
}

TEST(Png, ValidBaseOfTheMalformedTablesDecodes) {
    CollectSink sink;
    const Status r = decodePng(validPng(), sink);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(sink.argbAt(0, 0), 0xFF010203u);
    EXPECT_EQ(sink.argbAt(1, 0), 0xFF040506u);
    EXPECT_EQ(sink.argbAt(0, 1), 0xFF040506u);
}

// A file is good only once it is read to its end: the end chunk there and
// every chunk's CRC right, also where libspng stops reading (the last
// IDAT's CRC, once the image data's stream has ended, and what follows).
TEST(Png, ReadToItsEndBeforeItIsGood) {
    const ByteBuffer good = validPng();
    const std::size_t end = findChunk(good, "IEND");
    ByteBuffer noEnd = good;
    noEnd.resize(end);
    ByteBuffer lastDataCrc = good;
    lastDataCrc[end - 1] ^= 0x01;  // the CRC of the IDAT just before IEND
    ByteBuffer endCrc = good;
    endCrc.back() ^= 0x80;
    ByteBuffer textAfterData = good;
    textAfterData.insert(textAfterData.begin() + static_cast<std::ptrdiff_t>(end),
                         {0, 0, 0, 1, 't', 'E', 'X', 't', 'a', 0, 0, 0, 0});  // a CRC of zero, wrong
    for (const auto& [name, file, refusal] :
         {std::tuple{"no end chunk", noEnd, "cut short"}, std::tuple{"last IDAT's CRC", lastDataCrc, "CRC"},
          std::tuple{"IEND's CRC", endCrc, "CRC"}, std::tuple{"chunk after the data", textAfterData, "CRC"}}) {
        CollectSink sink;
        const Status r = decodePng(file, sink);
        EXPECT_FALSE(r.ok()) << name;
        EXPECT_NE(r.error.find(refusal), std::string::npos) << name << ": " << r.error;
    }
    CollectSink sink;
    EXPECT_TRUE(decodePng(good, sink).ok());
}

// ---- Through the picture box ----

// Sniffed by content, and transparency composited over the background
// exactly as an icon's alpha is.
TEST(Png, RendersLikeTheSameIconPixels) {
    const std::vector<std::uint16_t> rgba{255, 0, 0, 128, 0, 0, 255, 0, 10, 200, 30, 255, 90, 90, 90, 1};
    const ByteBuffer png = pngFile(picture(2, 2, 8, kRgbAlpha, rgba));
    // The same four pixels as a 32-bit icon entry: BGRA rows bottom-up.
    ByteBuffer entry = infoHeader({40, 2, 4, 32});
    for (const int y : {1, 0})
        for (int x = 0; x < 2; ++x) {
            const std::uint16_t* p = &rgba[(y * 2 + x) * 4];
            entry.insert(entry.end(), {static_cast<std::uint8_t>(p[2]), static_cast<std::uint8_t>(p[1]),
                                       static_cast<std::uint8_t>(p[0]), static_cast<std::uint8_t>(p[3])});
        }
    entry.resize(entry.size() + 8, 0);  // the AND mask
    ByteBuffer ico{0, 0, 1, 0, 1, 0, 2, 2, 0, 0, 1, 0, 32, 0};
    append32(ico, static_cast<std::uint32_t>(entry.size()));
    append32(ico, 22);
    ico.insert(ico.end(), entry.begin(), entry.end());

    for (const auto& [w, h] : {std::pair{2, 2}, {1, 1}, {3, 5}}) {
        const Rendering fromPng = renderPicture(png, w, h, kFace);
        const Rendering fromIco = renderPicture(ico, w, h, kFace);
        ASSERT_TRUE(fromPng.ok()) << fromPng.error;
        ASSERT_TRUE(fromIco.ok()) << fromIco.error;
        EXPECT_EQ(sniffFormat(png), PictureFormat::Png);
        EXPECT_EQ(fromPng.value.rgb, fromIco.value.rgb) << w << "x" << h;
    }
    // Half-transparent red over the face: (255*128 + 240*127) / 255.
    EXPECT_EQ(renderPicture(png, 2, 2, kFace).value.pixel(0, 0), (Rgb{248, 120, 120}));
    EXPECT_EQ(renderPicture(png, 2, 2, kFace).value.pixel(1, 0), kFace);
}

TEST(Png, FormatIsSniffedFromTheSignatureOnly) {
    EXPECT_EQ(sniffFormat(validPng()), PictureFormat::Png);
    EXPECT_STREQ(formatName(PictureFormat::Png), "PNG");
    ByteBuffer almost = kPngSignature;
    almost[7] = '\r';
    EXPECT_EQ(sniffFormat(almost), PictureFormat::Unknown);
    EXPECT_EQ(sniffFormat(ByteView(kPngSignature).first(7)), PictureFormat::Unknown);
}

}  // namespace
}  // namespace yz::imaging
