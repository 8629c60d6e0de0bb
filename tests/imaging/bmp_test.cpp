// The BMP decoder: every layout in scope read right, everything else refused
// without touching memory outside the file.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "imaging/collect_sink.h"
#include "imaging/corpus_files.h"
#include "imaging/decoder_cases.h"
#include "imaging/decoders.h"
#include "imaging/dib_fixture.h"
#include "imaging/render.h"

namespace yz::imaging {
namespace {

using namespace test;
using ::testing::TestWithParam;
using ::testing::Values;

// Three colours for the RLE cases, and what a pixel no run reaches shows.
const ByteBuffer kRleTable{0x03, 0x02, 0x01, 0, 0x30, 0x20, 0x10, 0, 0x60, 0x50, 0x40, 0};
constexpr std::uint32_t kIdx0 = 0xFF010203, kIdx1 = 0xFF102030, kIdx2 = 0xFF405060, kClear = 0;

ByteBuffer rle8(std::int32_t width, std::int32_t height, ByteBuffer stream) {
    return bmpFile({40, width, height, 8, 1}, kRleTable, stream);
}
ByteBuffer rle4(std::int32_t width, std::int32_t height, ByteBuffer stream) {
    return bmpFile({40, width, height, 4, 2}, kRleTable, stream);
}

ByteBuffer withMasks(DibFields fields, std::uint32_t r, std::uint32_t g, std::uint32_t b, ByteView rows) {
    fields.compression = 3;
    ByteBuffer file = bmpFile(fields, {}, rows);
    set32(file, 14 + 40, r);
    set32(file, 14 + 44, g);
    set32(file, 14 + 48, b);
    return file;
}

std::vector<GoodPicture> goodBmps() {
    return {
        // 3x2, 1 bit: rows bottom-up, bits from the high end of each byte.
        {"Pal1BottomUp",
         bmpFile({40, 3, 2, 1}, ByteBuffer{0x33, 0x22, 0x11, 0, 0xCC, 0xBB, 0xAA, 0},
                 ByteBuffer{0xA0, 0, 0, 0, /* top: */ 0x40, 0, 0, 0}),
         3, 2, {{0, 0, 0xFF112233}, {1, 0, 0xFFAABBCC}, {0, 1, 0xFFAABBCC}, {2, 1, 0xFFAABBCC}}},
        // 3x1, 4 bit: indices 1 2 3, high nibble first.
        {"Pal4",
         bmpFile({40, 3, 1, 4}, ByteBuffer{0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0},
                 ByteBuffer{0x12, 0x30, 0, 0}),
         3, 1, {{0, 0, 0xFFFF0000}, {1, 0, 0xFF00FF00}, {2, 0, 0xFF0000FF}}},
        // Colours used 0 means 256, but only two entries come before the
        // pixels: index 200 lies past the table and draws black.
        {"Pal8ShortTable",
         bmpFile({40, 2, 1, 8}, ByteBuffer{0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0}, ByteBuffer{1, 200, 0, 0}),
         2, 1, {{0, 0, 0xFF605040}, {1, 0, 0xFF000000}}},
        {"Pal8HugeColorsUsed",
         bmpFile({40, 1, 1, 8, 0, 0xFFFFFFFF}, ByteBuffer{0x10, 0x20, 0x30, 0}, ByteBuffer{0, 0, 0, 0}),
         1, 1, {{0, 0, 0xFF302010}}},
        // 2x2, 24 bit, rows padded from 6 to 8 bytes.
        {"Rgb24BottomUp",
         bmpFile({40, 2, 2, 24}, {}, ByteBuffer{1, 2, 3, 4, 5, 6, 0, 0, /* top: */ 7, 8, 9, 10, 11, 12, 0, 0}),
         2, 2, {{0, 0, 0xFF090807}, {1, 0, 0xFF0C0B0A}, {0, 1, 0xFF030201}, {1, 1, 0xFF060504}}},
        {"Rgb24TopDown",
         bmpFile({40, 2, -2, 24}, {}, ByteBuffer{1, 2, 3, 4, 5, 6, 0, 0, /* bottom: */ 7, 8, 9, 10, 11, 12, 0, 0}),
         2, 2, {{0, 0, 0xFF030201}, {1, 1, 0xFF0C0B0A}}},
        // The last row's padding may be missing.
        {"Rgb24UnpaddedLastRow", bmpFile({40, 1, 1, 24}, {}, ByteBuffer{1, 2, 3}), 1, 1, {{0, 0, 0xFF030201}}},
        // The fourth byte of BI_RGB 32-bit is not alpha.
        {"Rgb32FourthByteIgnored", bmpFile({40, 1, 1, 32}, {}, ByteBuffer{1, 2, 3, 0x80}), 1, 1, {{0, 0, 0xFF030201}}},
        // BI_BITFIELDS with the masks after a 40-byte header, red lowest.
        {"Bitfields32",
         bmpFile({40, 1, 1, 32, 3},
                 ByteBuffer{0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0}, ByteBuffer{0x11, 0x22, 0x33, 0x44}),
         1, 1, {{0, 0, 0xFF112233}}},
        // 5-5-5 masks in a 56-byte header: 5-bit values stretched to 8.
        {"Bitfields32FiveBitsInV3Header",
         withMasks({56, 2, 1, 32}, 0x7C00, 0x03E0, 0x001F, ByteBuffer{0x1F, 0x7C, 0, 0, 0x10, 0x42, 0, 0}),
         2, 1, {{0, 0, 0xFFFF00FF}, {1, 0, 0xFF848484}}},
        // OS/2 1.x: 16-bit sizes and 3-byte colour table entries.
        {"Os2CoreHeader",
         bmpFile({12, 2, 1, 8}, ByteBuffer{0x10, 0x20, 0x30, 0x40, 0x50, 0x60}, ByteBuffer{1, 0, 0, 0}),
         2, 1, {{0, 0, 0xFF605040}, {1, 0, 0xFF302010}}},
        {"Os2V2Header64", bmpFile({64, 1, 1, 4}, ByteBuffer{0xAB, 0xCD, 0xEF, 0}, ByteBuffer{0, 0, 0, 0}), 1, 1,
         {{0, 0, 0xFFEFCDAB}}},
        {"Os2V2Header16", bmpFile({16, 1, 1, 1}, ByteBuffer{0, 0, 0, 0, 1, 2, 3, 0}, ByteBuffer{0x80, 0, 0, 0}), 1, 1,
         {{0, 0, 0xFF030201}}},
        {"V4Header", bmpFile({108, 1, 1, 24}, {}, ByteBuffer{1, 2, 3, 0}), 1, 1, {{0, 0, 0xFF030201}}},
        {"V5Header", bmpFile({124, 1, 1, 8}, ByteBuffer{1, 2, 3, 0}, ByteBuffer{0, 0, 0, 0}), 1, 1,
         {{0, 0, 0xFF030201}}},
        // 16 bits without masks are 5-5-5, each stretched to 8 bits.
        {"Rgb16FiveFiveFive", bmpFile({40, 3, 1, 16}, {}, ByteBuffer{0x00, 0x7C, 0xE0, 0x03, 0x10, 0x42, 0, 0}), 3, 1,
         {{0, 0, 0xFFFF0000}, {1, 0, 0xFF00FF00}, {2, 0, 0xFF848484}}},
        {"Bitfields16FiveSixFive",
         bmpFile({40, 2, 1, 16, 3}, ByteBuffer{0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0},
                 ByteBuffer{0x00, 0xF8, 0x10, 0x84}),
         2, 1, {{0, 0, 0xFFFF0000}, {1, 0, 0xFF848284}}},
        // Masks inside a V5 header.
        {"Bitfields16FourBitsInV5Header", withMasks({124, 1, 1, 16}, 0x0F00, 0x00F0, 0x000F, ByteBuffer{0x5A, 0x0F, 0, 0}),
         1, 1, {{0, 0, 0xFFFF55AA}}},
        // BI_ALPHABITFIELDS: four masks after a 40-byte header; drawn
        // opaque like every BMP, whatever the alpha mask says.
        {"AlphaBitfields32",
         bmpFile({40, 1, 1, 32, 6}, ByteBuffer{0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF},
                 ByteBuffer{0x33, 0x22, 0x11, 0x00}),
         1, 1, {{0, 0, 0xFF112233}}},
        {"AlphaBitfields16",
         bmpFile({40, 1, 1, 16, 6}, ByteBuffer{0, 0x0F, 0, 0, 0xF0, 0, 0, 0, 0x0F, 0, 0, 0, 0, 0xF0, 0, 0},
                 ByteBuffer{0x5A, 0x0F, 0, 0}),
         1, 1, {{0, 0, 0xFFFF55AA}}},

        // RLE8. Lines bottom-up: runs, an absolute run padded to an even
        // length, end of line, end of bitmap.
        {"Rle8RunsAndAbsolute", rle8(4, 2, {2, 1, 2, 2, 0, 0, /* top: */ 0, 3, 0, 1, 2, 0, 1, 1, 0, 1}), 4, 2,
         {{0, 1, kIdx1}, {1, 1, kIdx1}, {2, 1, kIdx2}, {3, 1, kIdx2}, {0, 0, kIdx0}, {1, 0, kIdx1}, {2, 0, kIdx2},
          {3, 0, kIdx1}}},
        // What a delta passes over stays transparent, so the background
        // shows there.
        {"Rle8DeltaSkipsAreTransparent", rle8(4, 3, {1, 1, 0, 2, 2, 1, 1, 2, 0, 0, 4, 0, 0, 1}), 4, 3,
         {{0, 2, kIdx1}, {1, 2, kClear}, {3, 2, kClear}, {0, 1, kClear}, {2, 1, kClear}, {3, 1, kIdx2},
          {0, 0, kIdx0}, {3, 0, kIdx0}}},
        {"Rle8EarlyEndLeavesTheRestTransparent", rle8(3, 2, {1, 2, 0, 1}), 3, 2,
         {{0, 1, kIdx2}, {1, 1, kClear}, {0, 0, kClear}, {2, 0, kClear}}},
        // Runs never wrap into the next line: what passes the right edge is
        // dropped, encoded and absolute alike.
        {"Rle8RunPastTheEdgeIsClipped", rle8(2, 2, {5, 1, 0, 0, 2, 2, 0, 1}), 2, 2,
         {{0, 1, kIdx1}, {1, 1, kIdx1}, {0, 0, kIdx2}, {1, 0, kIdx2}}},
        {"Rle8AbsoluteRunPastTheEdgeIsClipped", rle8(2, 1, {0, 3, 1, 2, 0, 0, 0, 1}), 2, 1,
         {{0, 0, kIdx1}, {1, 0, kIdx2}}},
        {"Rle8DeltaPastTheTopEndsThePicture", rle8(2, 2, {1, 1, 0, 2, 0, 5, 2, 2, 0, 1}), 2, 2,
         {{0, 1, kIdx1}, {1, 1, kClear}, {0, 0, kClear}, {1, 0, kClear}}},
        {"Rle8DeltaPastTheRightEdge", rle8(2, 2, {0, 2, 200, 0, 1, 1, 0, 0, 1, 2, 0, 1}), 2, 2,
         {{0, 1, kClear}, {1, 1, kClear}, {0, 0, kIdx2}, {1, 0, kClear}}},
        // Only the last line's closing code may be missing.
        {"Rle8WithoutClosingCode", rle8(2, 1, {2, 1}), 2, 1, {{0, 0, kIdx1}, {1, 0, kIdx1}}},
        {"Rle8EndingWithEndOfLine", rle8(2, 1, {2, 2, 0, 0}), 2, 1, {{0, 0, kIdx2}, {1, 0, kIdx2}}},
        // RLE4: a run alternates the two nibbles of its byte; an absolute
        // run of 3 takes 2 bytes, of 5 takes 3 padded to 4.
        {"Rle4RunsAlternateNibbles", rle4(5, 1, {5, 0x12, 0, 1}), 5, 1,
         {{0, 0, kIdx1}, {1, 0, kIdx2}, {2, 0, kIdx1}, {3, 0, kIdx2}, {4, 0, kIdx1}}},
        {"Rle4AbsoluteRuns", rle4(4, 2, {0, 3, 0x21, 0x00, 1, 0x20, 0, 0, /* top: */ 0, 5, 0x01, 0x21, 0x00, 0, 0, 1}),
         4, 2,
         {{0, 1, kIdx2}, {1, 1, kIdx1}, {2, 1, kIdx0}, {3, 1, kIdx2}, {0, 0, kIdx0}, {1, 0, kIdx1}, {2, 0, kIdx2},
          {3, 0, kIdx1}}},
    };
}

class GoodBmpTest : public TestWithParam<GoodPicture> {};

TEST_P(GoodBmpTest, DecodesEveryRowAndTheProbedPixels) { expectPicture(decodeBmp, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Layouts, GoodBmpTest, ::testing::ValuesIn(goodBmps()),
                         [](const auto& info) { return std::string(info.param.name); });

// Rows go out in file order, so a bottom-up file hands over its bottom row
// first and nothing has to be buffered.
TEST(Bmp, RowsArriveInFileOrder) {
    const ByteBuffer rows(12, 0);
    CollectSink up, down;
    ASSERT_TRUE(decodeBmp(bmpFile({40, 1, 3, 24}, {}, rows), up).ok());
    ASSERT_TRUE(decodeBmp(bmpFile({40, 1, -3, 24}, {}, rows), down).ok());
    EXPECT_EQ(up.order, (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(down.order, (std::vector<int>{0, 1, 2}));
}

// A valid 2x2 8-bit file with a two-entry table: 14 + 40 + 8 bytes of
// headers, then two rows of 4 bytes.
ByteBuffer validPal8() {
    return bmpFile({40, 2, 2, 8}, ByteBuffer{1, 2, 3, 0, 4, 5, 6, 0}, ByteBuffer{0, 1, 0, 0, 1, 0, 0, 0});
}

void setBits(ByteBuffer& b, int bits) { set16(b, 28, static_cast<std::uint32_t>(bits)); }
void setCompression(ByteBuffer& b, std::uint32_t c) { set32(b, 30, c); }

std::vector<Spoiled> badBmps() {
    return {
        {"Empty", [](ByteBuffer& b) { b.clear(); }},
        {"FileHeaderOnly", [](ByteBuffer& b) { b.resize(14); }},
        {"InfoHeaderCut", [](ByteBuffer& b) { b.resize(30); }},
        {"NotBM", [](ByteBuffer& b) { b[1] = 'A'; }},
        {"HeaderSize66", [](ByteBuffer& b) { set32(b, 14, 66); }},
        {"HeaderSizeHuge", [](ByteBuffer& b) { set32(b, 14, 0xFFFFFFF0); }},
        {"PixelsCutShort", [](ByteBuffer& b) { b.resize(b.size() - 3); }},
        {"PixelOffsetPastEnd", [](ByteBuffer& b) { set32(b, 10, 1000); }},
        {"PixelOffsetWraps", [](ByteBuffer& b) { set32(b, 10, 0xFFFFFFFF); }},
        {"PixelOffsetInsideHeaders", [](ByteBuffer& b) { set32(b, 10, 20); }},
        {"WidthZero", [](ByteBuffer& b) { set32(b, 18, 0); }},
        {"WidthNegative", [](ByteBuffer& b) { set32(b, 18, static_cast<std::uint32_t>(-2)); }},
        {"WidthInt32Max", [](ByteBuffer& b) { set32(b, 18, 0x7FFFFFFF); }},
        {"HeightZero", [](ByteBuffer& b) { set32(b, 22, 0); }},
        {"HeightInt32Min", [](ByteBuffer& b) { set32(b, 22, 0x80000000); }},
        {"HeightInt32Max", [](ByteBuffer& b) { set32(b, 22, 0x7FFFFFFF); }},
        // Each side within the limit, 2^31 pixels together.
        {"TwoToThe31Pixels", [](ByteBuffer& b) { set32(b, 18, 65535), set32(b, 22, 32769); }},
        {"PlanesZero", [](ByteBuffer& b) { set16(b, 26, 0); }},
        {"Bits0", [](ByteBuffer& b) { setBits(b, 0); }},
        {"Bits2", [](ByteBuffer& b) { setBits(b, 2); }},
        {"Bits64", [](ByteBuffer& b) { setBits(b, 64); }},
        {"Rle8At4Bits", [](ByteBuffer& b) { setBits(b, 4), setCompression(b, 1); }},
        {"Rle4At8Bits", [](ByteBuffer& b) { setCompression(b, 2); }},
        // RLE lines run bottom-up by definition.
        {"Rle8TopDown", [](ByteBuffer& b) { setCompression(b, 1), set32(b, 22, static_cast<std::uint32_t>(-2)); }},
        {"Rle8PixelOffsetPastEnd", [](ByteBuffer& b) { setCompression(b, 1), set32(b, 10, 1000); }},
        {"Jpeg", [](ByteBuffer& b) { setCompression(b, 4); }},
        {"Png", [](ByteBuffer& b) { setCompression(b, 5); }},
        {"BitfieldsAt8Bits", [](ByteBuffer& b) { setCompression(b, 3); }},
        {"BitfieldsAt24Bits", [](ByteBuffer& b) { setBits(b, 24), setCompression(b, 3); }},
        {"AlphaBitfieldsAt8Bits", [](ByteBuffer& b) { setCompression(b, 6); }},
        {"Bitfield16MaskWithGaps",
         [](ByteBuffer& b) {
             b = bmpFile({40, 1, 1, 16, 3}, ByteBuffer{0x0F, 0xF0, 0, 0, 0xF0, 0, 0, 0, 0, 0x0F, 0, 0}, ByteBuffer(4, 0));
         }},
        {"BitfieldMaskWithGaps",
         [](ByteBuffer& b) {
             b = bmpFile({40, 1, 1, 32, 3}, ByteBuffer{0xFF, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0xFF},
                         ByteBuffer(4, 0));
         }},
        {"UnknownCompression", [](ByteBuffer& b) { setCompression(b, 99); }},
        // OS/2 2.x code 3 is Huffman 1D, not BITFIELDS.
        {"Os2Huffman",
         [](ByteBuffer& b) { b = bmpFile({64, 8, 1, 1, 3}, ByteBuffer(8, 0), ByteBuffer(4, 0)); }},
        {"Os2CoreHeaderCut", [](ByteBuffer& b) { b = bmpFile({12, 1, 1, 24}, {}, {}), b.resize(22); }},
    };
}

class BadBmpTest : public TestWithParam<Spoiled> {};

TEST_P(BadBmpTest, FailsWithAReasonAndDeliversNoRows) {
    ByteBuffer file = validPal8();
    GetParam().spoil(file);
    expectRefusedBeforeAnyRow(decodeBmp, file);
}

INSTANTIATE_TEST_SUITE_P(Malformed, BadBmpTest, ::testing::ValuesIn(badBmps()),
                         [](const auto& info) { return std::string(info.param.name); });

// RLE streams that run out before the picture is done: lines may already
// have gone out, but the file is refused, never finished with made-up lines.
std::vector<Spoiled> badRles() {
    return {
        {"EndsBeforeTheLastLine", [](ByteBuffer& b) { b = rle8(2, 2, {2, 1, 0, 0}); }},
        {"EndsInsideTheLastLine", [](ByteBuffer& b) { b = rle8(2, 1, {1, 1}); }},
        {"Empty", [](ByteBuffer& b) { b = rle8(2, 1, {}); }},
        {"RunCutShort", [](ByteBuffer& b) { b = rle8(2, 1, {2}); }},
        {"AbsoluteRunCutShort", [](ByteBuffer& b) { b = rle8(4, 1, {0, 4, 1, 2}); }},
        {"AbsoluteRunPaddingMissing", [](ByteBuffer& b) { b = rle8(4, 1, {0, 3, 1, 2, 0}); }},
        {"Rle4AbsoluteRunCutShort", [](ByteBuffer& b) { b = rle4(4, 1, {0, 4, 0x12}); }},
        {"DeltaCutShort", [](ByteBuffer& b) { b = rle8(4, 2, {0, 2, 1}); }},
    };
}

class BadRleTest : public TestWithParam<Spoiled> {};

TEST_P(BadRleTest, FailsWithAReason) {
    ByteBuffer file;
    GetParam().spoil(file);
    CollectSink sink;
    const Status r = decodeBmp(file, sink);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error, "bmp: pixel data cut short");
}

INSTANTIATE_TEST_SUITE_P(Malformed, BadRleTest, ::testing::ValuesIn(badRles()),
                         [](const auto& info) { return std::string(info.param.name); });

// Up to 2^20 pixels, and past that up to 1024 pixels a byte of stream, an
// RLE picture decodes however little its stream draws.
TEST(Bmp, SparseRlePicturesWithinTheRatioDecode) {
    CollectSink small;
    ASSERT_TRUE(decodeBmp(rle8(1024, 1024, {0, 1}), small).ok());
    EXPECT_TRUE(small.complete());
    EXPECT_EQ(small.argbAt(1023, 0), kClear);
    ByteBuffer stream(2048, 0);  // 1024 ends of line: 2^21 pixels from 2 KiB
    stream.insert(stream.end(), {0, 1});
    CollectSink large;
    ASSERT_TRUE(decodeBmp(rle8(2048, 1024, stream), large).ok());
    EXPECT_TRUE(large.complete());
}

// An RLE file hands over each line once it is done, bottom first.
TEST(Bmp, RleLinesArriveBottomUpAsTheyAreDone) {
    CollectSink sink;
    ASSERT_TRUE(decodeBmp(rle8(1, 3, {1, 1, 0, 0, 0, 2, 0, 1, 0, 1}), sink).ok());
    EXPECT_EQ(sink.order, (std::vector<int>{2, 1, 0}));
    EXPECT_TRUE(sink.complete());
}

TEST(Bmp, ValidBaseOfTheMalformedTableDecodes) {
    CollectSink sink;
    ASSERT_TRUE(decodeBmp(validPal8(), sink).ok());
    EXPECT_EQ(sink.argbAt(0, 0), 0xFF060504u);
    EXPECT_EQ(sink.argbAt(1, 1), 0xFF060504u);
}

// The picture box path: sniffed as BMP, decoded, stretched.
TEST(Bmp, RendersThroughThePictureBoxPath) {
    const ByteBuffer file = bmpFile({40, 2, 1, 24}, {}, ByteBuffer{0, 0, 200, 100, 0, 0, 0, 0});
    const Rendering same = renderPicture(file, 2, 1, kFace);
    ASSERT_TRUE(same.ok()) << same.error;
    EXPECT_EQ(sniffFormat(file), PictureFormat::Bmp);
    EXPECT_EQ(same.value.pixel(0, 0), (Rgb{200, 0, 0}));
    EXPECT_EQ(same.value.pixel(1, 0), (Rgb{0, 0, 100}));
    const Rendering half = renderPicture(file, 1, 1, kFace);
    EXPECT_EQ(half.value.pixel(0, 0), (Rgb{100, 0, 50}));
}


// ---- The third-party corpus ----

// Every BMP Suite file and what we do with it: these decode, the rest are
// refused. In: every "good" file; uncompressed 1/4/8/16/24/32 bits under
// every header size, with any bit-field masks (ALPHABITFIELDS too, alpha
// ignored); RLE8 and RLE4, with runs that skip pixels or end early (those
// pixels transparent) and the "bad" ones whose runs leave the picture
// (clipped); the "bad" files whose lies do not matter (density, file size,
// image size, colours used) and the one with indices past its table. Out:
// Huffman, RLE24, JPEG and PNG payloads, 2 and 64 bits, the OS/2 "BA"
// container, top-down RLE, and the bad files with an unknown header size,
// planes not 1, a negative width, absurd dimensions or cut-off pixels.
const std::set<std::string> kBmpSuiteDecoded{
    "b/badbitssize.bmp", "b/baddens1.bmp", "b/baddens2.bmp", "b/badfilesize.bmp", "b/badpalettesize.bmp",
    "b/badrle.bmp", "b/badrle4.bmp", "b/badrle4bis.bmp", "b/badrle4ter.bmp", "b/badrlebis.bmp", "b/badrleter.bmp",
    "b/pal8badindex.bmp", "b/rgb16-880.bmp", "g/pal1.bmp", "g/pal1bg.bmp", "g/pal1wb.bmp", "g/pal4.bmp",
    "g/pal4gs.bmp", "g/pal4rle.bmp", "g/pal8-0.bmp", "g/pal8.bmp", "g/pal8gs.bmp", "g/pal8nonsquare.bmp",
    "g/pal8os2.bmp", "g/pal8rle.bmp", "g/pal8topdown.bmp", "g/pal8v4.bmp", "g/pal8v5.bmp", "g/pal8w124.bmp",
    "g/pal8w125.bmp", "g/pal8w126.bmp", "g/rgb16-565.bmp", "g/rgb16-565pal.bmp", "g/rgb16.bmp", "g/rgb16bfdef.bmp",
    "g/rgb24.bmp", "g/rgb24pal.bmp", "g/rgb32.bmp", "g/rgb32bf.bmp", "g/rgb32bfdef.bmp", "q/pal1p1.bmp",
    "q/pal4rlecut.bmp", "q/pal4rletrns.bmp", "q/pal8offs.bmp", "q/pal8os2-hs.bmp", "q/pal8os2-sz.bmp",
    "q/pal8os2sp.bmp", "q/pal8os2v2-16.bmp", "q/pal8os2v2-40sz.bmp", "q/pal8os2v2-sz.bmp", "q/pal8os2v2.bmp",
    "q/pal8oversizepal.bmp", "q/pal8rlecut.bmp", "q/pal8rletrns.bmp", "q/rgb16-231.bmp", "q/rgb16-3103.bmp",
    "q/rgb16faketrns.bmp", "q/rgb24largepal.bmp", "q/rgb24lprof.bmp", "q/rgb32-111110.bmp", "q/rgb32-7187.bmp",
    "q/rgb32-xbgr.bmp", "q/rgb32fakealpha.bmp", "q/rgb32h52.bmp", "q/rgba16-1924.bmp", "q/rgba16-4444.bmp",
    "q/rgba16-5551.bmp", "q/rgba32-1.bmp", "q/rgba32-1010102.bmp", "q/rgba32-2.bmp", "q/rgba32-61754.bmp",
    "q/rgba32-81284.bmp", "q/rgba32abf.bmp", "q/rgba32h56.bmp"};

TEST(BmpCorpus, BmpSuiteFilesDecodeOrAreRefusedAsDecided) {
    const auto files = corpus::testdataFiles({".bmp"});
    if (files.empty()) GTEST_SKIP() << "no test data folder";
    int seen = 0;
    for (const auto& path : files) {
        const std::string name = corpus::relativeName(path);
        if (name.rfind("bmpsuite/", 0) != 0) continue;
        ++seen;
        CollectSink sink;
        const Status r = decodeBmp(corpus::readBytes(path), sink);
        EXPECT_EQ(r.ok(), kBmpSuiteDecoded.count(name.substr(9)) == 1) << name << ": " << r.error;
    }
    EXPECT_EQ(seen, 89);
}

// Every file of the test data that is a BMP by name or by its first bytes
// runs through the decoder: either a whole picture with the sink's contract
// kept, or a reason. The sanitizer build proves no read leaves the file.
TEST(BmpCorpus, EveryFileDecodesWholeOrIsRefusedWithAReason) {
    if (!corpus::haveTestdata()) GTEST_SKIP() << "no test data folder";
    sweepCorpus("BMP", decodeBmp, [](const corpus::fs::path& path, ByteView bytes) {
        return corpus::lowerExtension(path) == ".bmp" || sniffFormat(bytes) == PictureFormat::Bmp;
    });
}

#ifdef YZICON_HAVE_QT
// Where Qt reads a file differently, and why ours is the reading we want.
const std::map<std::string, const char*> kDiffersFromQt{
    {"bmpsuite/b/pal8badindex.bmp", "indices past the table: opaque black here, transparent in Qt"},
    {"bmpsuite/q/pal8os2sp.bmp",
     "Qt reads a full OS/2 table over the first pixels; ours equals g/pal8.bmp (see SamePicture)"},
    {"bmpsuite/q/rgb32-111110.bmp", "Qt mis-scales channels wider than 8 bits; ours is within 1 of g/rgb24.bmp"},
    {"bmpsuite/q/rgb32-7187.bmp", "Qt mis-scales channels wider than 8 bits; ours is within 1 of g/rgb24.bmp"},
    {"bmpsuite/q/rgba32-1.bmp", "alpha mask: we draw opaque, as GDI does"},
    {"bmpsuite/q/rgba32-2.bmp", "alpha mask: we draw opaque, as GDI does"},
    {"bmpsuite/q/rgba32-1010102.bmp", "alpha mask: we draw opaque, as GDI does"},
    {"bmpsuite/q/rgba32-61754.bmp", "alpha mask: we draw opaque, as GDI does"},
    {"bmpsuite/q/rgba32-81284.bmp", "alpha mask: we draw opaque, as GDI does"},
    {"commons-imaging/bmp/3/V4-bitfields.bmp", "alpha mask: we draw opaque, as GDI does"},
    {"image-rs/images/bmp/images/V5_A8_R8_G8_B8_Rgb.bmp", "alpha mask: we draw opaque, as GDI does"},
    {"commons-imaging/bmp/2/@broken/SanselanTest.bmp",
     "its table has 53 entries, not 256: Qt reads 256 and takes pixels for colours"},
};

// Groups of files Qt reads differently for one reason each.
const char* const kQtWidensByShifting =
    "Qt widens 5- and 6-bit channels by shifting (31 becomes 248); ours stretch them to 255, as Pillow does "
    "(within 1), and equal g/rgb24.bmp within rounding (see SamePicture)";
const char* const kRleSkipsShowTheBackground =
    "pixels no run reaches: transparent here, so the picture box's background shows as it would under GDI; "
    "Qt paints palette entry 0 there (our opaque pixels equal the full picture: see SamePicture)";
const char* const kRleRunsLeaveThePicture =
    "runs leave the picture: clipped here and what they skip is transparent; Qt paints entry 0 and reads on";
const char* const kAlphaMaskIgnored = "alpha mask: we draw opaque, as GDI does";

const std::map<std::string, const char*> kDiffersFromQtAlso{
    {"bmpsuite/g/rgb16.bmp", kQtWidensByShifting},
    {"bmpsuite/g/rgb16-565.bmp", kQtWidensByShifting},
    {"bmpsuite/g/rgb16-565pal.bmp", kQtWidensByShifting},
    {"bmpsuite/g/rgb16bfdef.bmp", kQtWidensByShifting},
    {"bmpsuite/q/rgb16faketrns.bmp", kQtWidensByShifting},
    {"image-rs/images/bmp/images/Info_X1_R5_G5_B5.bmp", kQtWidensByShifting},
    {"image-rs/images/bmp/images/Info_X1_R5_G5_B5_Top_Down.bmp", kQtWidensByShifting},
    {"image-rs/images/bmp/images/V4_R5_G6_B5.bmp", kQtWidensByShifting},
    {"bmpsuite/q/rgb16-231.bmp", "channels of 1 to 3 bits: Qt shifts them instead of stretching (1 becomes 128)"},
    {"bmpsuite/q/rgb16-3103.bmp", "Qt mis-scales the 10-bit green channel"},
    {"bmpsuite/q/rgba16-1924.bmp", kAlphaMaskIgnored},
    {"bmpsuite/q/rgba16-4444.bmp", kAlphaMaskIgnored},
    {"bmpsuite/q/rgba16-5551.bmp", kAlphaMaskIgnored},
    {"image-rs/images/bmp/images/V5_A1_R5_G5_B5.bmp", kAlphaMaskIgnored},
    {"bmpsuite/q/pal4rlecut.bmp", kRleSkipsShowTheBackground},
    {"bmpsuite/q/pal4rletrns.bmp", kRleSkipsShowTheBackground},
    {"bmpsuite/q/pal8rlecut.bmp", kRleSkipsShowTheBackground},
    {"bmpsuite/q/pal8rletrns.bmp", kRleSkipsShowTheBackground},
    {"commons-imaging/bmp/4/rle4.bmp", kRleSkipsShowTheBackground},
    {"commons-imaging/bmp/4/rle4deltaXY.bmp", kRleSkipsShowTheBackground},
    {"commons-imaging/bmp/4/rle8.bmp", kRleSkipsShowTheBackground},
    {"bmpsuite/b/badrle.bmp", kRleRunsLeaveThePicture},
    {"bmpsuite/b/badrlebis.bmp", kRleRunsLeaveThePicture},
    {"bmpsuite/b/badrleter.bmp", kRleRunsLeaveThePicture},
    {"bmpsuite/b/badrle4.bmp", kRleRunsLeaveThePicture},
    {"bmpsuite/b/badrle4bis.bmp", kRleRunsLeaveThePicture},
    {"bmpsuite/b/badrle4ter.bmp", kRleRunsLeaveThePicture},
};

// Wherever Qt also reads a BMP, the pixels are Qt's, except for the files
// listed above. Every in-scope BMP Suite "good" file must be among those
// compared.
TEST(BmpCorpus, PixelsMatchQtWhereBothDecode) {
    const auto files = corpus::testdataFiles({".bmp"});
    if (files.empty()) GTEST_SKIP() << "no test data folder";
    std::set<std::string> compared;
    for (const auto& path : files) {
        const std::string name = corpus::relativeName(path);
        CollectSink sink;
        if (!decodeBmp(corpus::readBytes(path), sink).ok()) continue;
        const QImage qt = corpus::readWithQt(path);
        if (qt.isNull()) continue;
        compared.insert(name);
        ASSERT_EQ(qt.width(), sink.width) << name;
        ASSERT_EQ(qt.height(), sink.height) << name;
        const auto d = corpus::compareWithQt(sink, qt, {0, 0, sink.width, sink.height});
        // Where an RLE stream skips pixels, Qt leaves what its image memory
        // held: the files agree or not from run to run, so only our own
        // pixels are checked there (SamePicture).
        if (const auto reason = kDiffersFromQtAlso.find(name);
            reason != kDiffersFromQtAlso.end() && reason->second == kRleSkipsShowTheBackground)
            continue;
        const bool expectedToDiffer = kDiffersFromQt.count(name) == 1 || kDiffersFromQtAlso.count(name) == 1;
        EXPECT_EQ(d.pixels != 0, expectedToDiffer)
            << name << ": " << d.pixels << " pixels differ, largest by " << d.largest << ", first at " << d.firstX
            << "," << d.firstY;
    }
    for (const std::string& name : kBmpSuiteDecoded) {
        if (name.rfind("g/", 0) == 0) {
            EXPECT_EQ(compared.count("bmpsuite/" + name), 1u) << name;
        }
    }
}
#endif

// Files that hold the same picture as another one, for readings Qt cannot
// check: each pixel may differ by at most `tolerance` (channels wider than
// 8 bits round).
struct SamePicture {
    const char* file;
    const char* reference;
    int tolerance;
};

class BmpSamePictureTest : public TestWithParam<SamePicture> {};

TEST_P(BmpSamePictureTest, DecodesToTheReferencePicture) {
    if (!corpus::haveTestdata()) GTEST_SKIP() << "no test data folder";
    const SamePicture& c = GetParam();
    CollectSink ours, reference;
    ASSERT_TRUE(decodeBmp(corpus::readBytes(corpus::testdataDir() / c.file), ours).ok());
    ASSERT_TRUE(decodeBmp(corpus::readBytes(corpus::testdataDir() / c.reference), reference).ok());
    ASSERT_EQ(ours.width, reference.width);
    ASSERT_EQ(ours.height, reference.height);
    // Where a run-length file leaves pixels out, only those drawn count.
    for (std::size_t i = 0; i < ours.pixels.size(); ++i)
        if (ours.pixels[i].a == 0) ours.pixels[i] = reference.pixels[i];
    EXPECT_LE(largestDifference(ours, reference), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Testdata, BmpSamePictureTest,
    ::testing::Values(SamePicture{"bmpsuite/q/pal8os2sp.bmp", "bmpsuite/g/pal8.bmp", 0},
                      SamePicture{"bmpsuite/q/pal8os2v2-16.bmp", "bmpsuite/g/pal8.bmp", 0},
                      SamePicture{"bmpsuite/q/pal8oversizepal.bmp", "bmpsuite/g/pal8.bmp", 0},
                      SamePicture{"bmpsuite/q/rgb32h52.bmp", "bmpsuite/g/rgb24.bmp", 0},
                      SamePicture{"bmpsuite/q/rgb32-111110.bmp", "bmpsuite/g/rgb24.bmp", 1},
                      SamePicture{"bmpsuite/q/rgb32-7187.bmp", "bmpsuite/g/rgb24.bmp", 1},
                      // Run-length encoded: the same pixels, and where runs
                      // skip or end early, those drawn are the same.
                      SamePicture{"bmpsuite/g/pal8rle.bmp", "bmpsuite/g/pal8.bmp", 0},
                      SamePicture{"bmpsuite/g/pal4rle.bmp", "bmpsuite/g/pal4.bmp", 0},
                      SamePicture{"bmpsuite/q/pal8rletrns.bmp", "bmpsuite/g/pal8.bmp", 0},
                      SamePicture{"bmpsuite/q/pal4rletrns.bmp", "bmpsuite/g/pal4.bmp", 0},
                      SamePicture{"bmpsuite/q/pal8rlecut.bmp", "bmpsuite/g/pal8.bmp", 0},
                      SamePicture{"bmpsuite/q/pal4rlecut.bmp", "bmpsuite/g/pal4.bmp", 0},
                      // 16 bits: 5 (or 6) bits a channel, each within half
                      // a step (255 / 31 / 2) of the 24-bit original.
                      SamePicture{"bmpsuite/g/rgb16.bmp", "bmpsuite/g/rgb24.bmp", 4},
                      SamePicture{"bmpsuite/g/rgb16bfdef.bmp", "bmpsuite/g/rgb24.bmp", 4},
                      SamePicture{"bmpsuite/g/rgb16-565.bmp", "bmpsuite/g/rgb24.bmp", 4},
                      SamePicture{"bmpsuite/g/rgb16-565pal.bmp", "bmpsuite/g/rgb24.bmp", 4},
                      SamePicture{"bmpsuite/q/rgba16-5551.bmp", "bmpsuite/g/rgb24.bmp", 4}));

}  // namespace
}  // namespace yz::imaging
