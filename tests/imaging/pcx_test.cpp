// The PCX decoder: every plane and bit layout it reads, the palettes each
// uses, run-length coding (runs across planes and lines included), damaged
// headers and data refused, and the third-party files read consistently.
#include <gtest/gtest.h>


#include "imaging/collect_sink.h"
#include "imaging/corpus_files.h"
#include "imaging/decoder_cases.h"
#include "imaging/decoders.h"

#ifdef YZICON_HAVE_QT
#include <QImage>
#endif

namespace yz::imaging {
namespace {

using namespace test;

struct PcxLayout {
    int bitsPerPixel = 8;
    int planes = 1;
    int width = 1, height = 1;
    int bytesPerLine = 0;  // 0: the least that holds the width
    int encoding = 1;
    int xMin = 0, yMin = 0;
    std::vector<std::uint8_t> headerPalette{};  // up to 48 bytes at 16
};

int lineBytes(const PcxLayout& l) {
    return l.bytesPerLine ? l.bytesPerLine : (l.width * l.bitsPerPixel + 7) / 8;
}

// Runs of up to 63 equal bytes; a lone byte below 0xC0 stands for itself.
ByteBuffer runLengthCoded(const ByteBuffer& raw) {
    ByteBuffer out;
    for (std::size_t i = 0; i < raw.size();) {
        std::size_t n = 1;
        while (i + n < raw.size() && raw[i + n] == raw[i] && n < 63) ++n;
        if (n > 1 || raw[i] >= 0xC0) out.push_back(static_cast<std::uint8_t>(0xC0 | n));
        out.push_back(raw[i]);
        i += n;
    }
    return out;
}

ByteBuffer pcxHeader(const PcxLayout& l) {
    ByteBuffer h(128, 0);
    h[0] = 0x0A;
    h[1] = 5;
    h[2] = static_cast<std::uint8_t>(l.encoding);
    h[3] = static_cast<std::uint8_t>(l.bitsPerPixel);
    const auto put16 = [&h](std::size_t at, int v) {
        h[at] = static_cast<std::uint8_t>(v);
        h[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    put16(4, l.xMin);
    put16(6, l.yMin);
    put16(8, l.xMin + l.width - 1);
    put16(10, l.yMin + l.height - 1);
    std::copy(l.headerPalette.begin(), l.headerPalette.end(), h.begin() + 16);
    h[65] = static_cast<std::uint8_t>(l.planes);
    put16(66, lineBytes(l));
    put16(68, 1);
    return h;
}

// A file of the given layout; `scan` holds every scan line's bytes, all
// planes of a line in turn, coded as a whole stream so runs can cross
// plane and line boundaries the way real writers sometimes let them.
ByteBuffer pcxFile(const PcxLayout& l, const ByteBuffer& scan, const ByteBuffer& trailer = {}) {
    return joinBuffers({pcxHeader(l), l.encoding == 1 ? runLengthCoded(scan) : scan, trailer});
}

ByteBuffer trailingPalette(std::initializer_list<std::array<std::uint8_t, 3>> first) {
    ByteBuffer p(769, 0);
    p[0] = 0x0C;
    std::size_t i = 1;
    for (const auto& c : first) {
        std::copy(c.begin(), c.end(), p.begin() + static_cast<std::ptrdiff_t>(i));
        i += 3;
    }
    return p;
}

// White, red, green, blue, then black: the first four header entries.
const std::vector<std::uint8_t> kWrgb{255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255};

constexpr std::uint32_t kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF,
                        kBlack = 0xFF000000;

// The base every spoiled file starts from: 2x2, three planes of 8 bits,
// every byte 0x42.
ByteBuffer rgb2x2() { return pcxFile({.planes = 3, .width = 2, .height = 2}, ByteBuffer(12, 0x42)); }

std::vector<GoodPicture> goodPcxs() {
    return {
        // 1 bit: 0b10100000 -> pixels 1,0,1,0.
        {"Mono", pcxFile({.bitsPerPixel = 1, .width = 4, .headerPalette = kWrgb}, {0xA0}), 4, 1,
         {{0, 0, kRed}, {1, 0, kWhite}, {2, 0, kRed}}},
        // A zero palette would draw one colour; it means black and white.
        {"MonoWithEmptyPalette", pcxFile({.bitsPerPixel = 1, .width = 4}, {0xA0}), 4, 1,
         {{0, 0, kWhite}, {1, 0, kBlack}}},
        // 2 bits: 0b00011011 -> 0,1,2,3.
        {"TwoBitPacked", pcxFile({.bitsPerPixel = 2, .width = 4, .headerPalette = kWrgb}, {0x1B}), 4, 1,
         {{0, 0, kWhite}, {1, 0, kRed}, {2, 0, kGreen}, {3, 0, kBlue}}},
        // 4 bits: 0x23 -> 2,3.
        {"FourBitPacked", pcxFile({.bitsPerPixel = 4, .width = 2, .headerPalette = kWrgb}, {0x23}), 2, 1,
         {{0, 0, kGreen}, {1, 0, kBlue}}},
        // Without header colours 4-bit files get the EGA set.
        {"FourBitWithEmptyPalette", pcxFile({.bitsPerPixel = 4, .width = 2}, {0x9F}), 2, 1,
         {{0, 0, 0xFF5555FF}, {1, 0, kWhite}}},
        // EGA planes: plane p holds bit p of each index. Pixel 0 has bits
        // from planes 0 and 1 (index 3), pixel 1 only plane 1 (index 2).
        {"FourPlanesOfOneBit",
         pcxFile({.bitsPerPixel = 1, .planes = 4, .width = 2, .headerPalette = kWrgb}, {0x80, 0xC0, 0x00, 0x00}), 2,
         1, {{0, 0, kBlue}, {1, 0, kGreen}}},
        {"ThreePlanesOfOneBit",
         pcxFile({.bitsPerPixel = 1, .planes = 3, .width = 2, .headerPalette = kWrgb}, {0x40, 0x00, 0x00}), 2, 1,
         {{0, 0, kWhite}, {1, 0, kRed}}},
        {"EightBitWithTrailingPalette",
         pcxFile({.width = 3}, {0, 1, 2}, trailingPalette({{9, 8, 7}, {0, 0, 255}, {255, 0, 0}})), 3, 1,
         {{0, 0, 0xFF090807}, {1, 0, kBlue}, {2, 0, kRed}}},
        {"EightBitWithoutPaletteIsGrey", pcxFile({.width = 2}, {0x10, 0xF0}), 2, 1,
         {{0, 0, 0xFF101010}, {1, 0, 0xFFF0F0F0}}},
        // Three planes: a line of reds, then greens, then blues.
        {"TwentyFourBitPlanes", pcxFile({.planes = 3, .width = 2}, {255, 1, 0, 2, 0, 3}), 2, 1,
         {{0, 0, kRed}, {1, 0, 0xFF010203}}},
        {"RgbaPlanes", pcxFile({.planes = 4, .width = 2}, {255, 0, 0, 0, 0, 255, 255, 0}), 2, 1,
         {{0, 0, kRed}, {1, 0, 0x000000FF}}},
        {"Uncompressed", pcxFile({.planes = 3, .width = 2, .encoding = 0}, {255, 0xC5, 0, 0xC5, 0, 0xC5}), 2, 1,
         {{0, 0, kRed}, {1, 0, 0xFFC5C5C5}}},
        // One run of zeros covers the green and blue planes of the line.
        {"RunAcrossPlanes", pcxFile({.planes = 3, .width = 2}, {255, 255, 0, 0, 0, 0}), 2, 1,
         {{0, 0, kRed}, {1, 0, kRed}}},
        // A run that goes on past the end of the first line into the next.
        {"RunAcrossLines", joinBuffers({pcxHeader({.width = 3, .height = 2}), ByteBuffer{0x07, 0xC4, 0x55, 0x09}}), 3,
         2, {{0, 0, 0xFF070707}, {2, 0, 0xFF555555}, {1, 1, 0xFF555555}, {2, 1, 0xFF090909}}},
        // Lines padded beyond the width; the padding is not drawn.
        {"PaddedLines", pcxFile({.width = 1, .height = 2, .bytesPerLine = 3}, {1, 99, 99, 2, 99, 99}), 1, 2,
         {{0, 0, 0xFF010101}, {0, 1, 0xFF020202}}},
        // The window need not start at 0: its size is what counts.
        {"WindowAwayFromTheOrigin", pcxFile({.width = 2, .xMin = 100, .yMin = 7}, {5, 6}), 2, 1,
         {{1, 0, 0xFF060606}}},
        {"BaseOfTheSpoiledFiles", rgb2x2(), 2, 2, {{0, 0, 0xFF424242}, {1, 1, 0xFF424242}}},
    };
}

class GoodPcxTest : public ::testing::TestWithParam<GoodPicture> {};

TEST_P(GoodPcxTest, DecodesEveryRowAndTheProbedPixels) { expectPicture(decodePcx, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Layouts, GoodPcxTest, ::testing::ValuesIn(goodPcxs()),
                         [](const auto& info) { return std::string(info.param.name); });

// Found out from the header: refused before the sink hears of a picture.
std::vector<Spoiled> badPcxHeaders() {
    return {
        {"Empty", [](ByteBuffer& b) { b.clear(); }},
        {"ShortHeader", [](ByteBuffer& b) { b.resize(100); }},
        {"WrongManufacturer", [](ByteBuffer& b) { b[0] = 0x0B; }},
        {"UnknownEncoding", [](ByteBuffer& b) { b[2] = 2; }},
        {"WindowEndsBeforeItStarts", [](ByteBuffer& b) { b[4] = 5; }},  // xMin 5, xMax 1
        {"HugeWindow", [](ByteBuffer& b) { b[8] = b[9] = b[10] = b[11] = 0xFF; }},  // 65536 x 65536
        {"LineShorterThanTheWidth", [](ByteBuffer& b) { b[66] = 1; }},
        {"ZeroBytesPerLine", [](ByteBuffer& b) { b[66] = 0; }},
        {"TwoPlanesOfEightBits", [](ByteBuffer& b) { b[65] = 2; }},
        {"TwentyFourBitsInOnePlane", [](ByteBuffer& b) { b = pcxFile({.bitsPerPixel = 24, .width = 1}, {1, 2, 3}); }},
        {"ThreeBitsPerPixel", [](ByteBuffer& b) { b = pcxFile({.bitsPerPixel = 4, .width = 2}, {0x12}), b[3] = 3; }},
    };
}

class BadPcxHeaderTest : public ::testing::TestWithParam<Spoiled> {};

TEST_P(BadPcxHeaderTest, FailsWithAReasonAndDeliversNoRows) {
    ByteBuffer file = rgb2x2();
    GetParam().spoil(file);
    expectRefusedBeforeAnyRow(decodePcx, file);
}

INSTANTIATE_TEST_SUITE_P(Malformed, BadPcxHeaderTest, ::testing::ValuesIn(badPcxHeaders()),
                         [](const auto& info) { return std::string(info.param.name); });

// Found out in the pixel data: rows may have gone out, but the file is
// refused, never finished with made-up lines.
std::vector<Spoiled> badPcxData() {
    return {
        {"NoPixelData", [](ByteBuffer& b) { b = pcxHeader({.planes = 3, .width = 2, .height = 2}); }},
        {"PixelDataCutShort",
         [](ByteBuffer& b) {
             b = pcxFile({.width = 8, .height = 8, .encoding = 0}, ByteBuffer(64, 1));
             b.resize(b.size() - 1);
         }},
        {"RunWithoutItsValue", [](ByteBuffer& b) { b = joinBuffers({pcxHeader({.width = 4}), ByteBuffer{0xC4}}); }},
        // The trailing palette is not pixel data: a file whose pixels
        // would need its bytes is short.
        {"PixelsReachingIntoThePalette",
         [](ByteBuffer& b) { b = pcxFile({.width = 200, .height = 4, .encoding = 0}, ByteBuffer(700, 1), trailingPalette({})); }},
    };
}

class BadPcxDataTest : public ::testing::TestWithParam<Spoiled> {};

TEST_P(BadPcxDataTest, FailsWithAReason) {
    ByteBuffer file = rgb2x2();
    GetParam().spoil(file);
    expectRefused(decodePcx, file, "pcx: ");
}

INSTANTIATE_TEST_SUITE_P(Malformed, BadPcxDataTest, ::testing::ValuesIn(badPcxData()),
                         [](const auto& info) { return std::string(info.param.name); });

// commons-imaging keeps one 10x10 picture (a red letter on white) in every
// layout it writes. Whatever the layout, the picture must be the same: this
// holds the palette rules (header colours even for 1 bit, trailing palette
// for 8 bits) against each other.
TEST(PcxCorpus, EveryLayoutOfOnePictureDecodesAlike) {
    if (!corpus::haveTestdata()) GTEST_SKIP() << "no test data folder";
    const auto dir = corpus::testdataDir() / "commons-imaging/pcx/1";
    CollectSink reference;
    ASSERT_TRUE(decodePcx(corpus::readBytes(dir / "3plane8bppUncompressed.pcx"), reference).ok());
    ASSERT_EQ(reference.width, 10);
    EXPECT_EQ(reference.argbAt(0, 0), kWhite);
    EXPECT_EQ(reference.argbAt(4, 1), kRed);
    for (const char* name : {"1plane1bppCompressed.pcx", "1plane1bppUncompressed.pcx", "1plane2bppCompressed.pcx",
                             "1plane4bppCompressed.pcx", "1plane8bppCompressed.pcx", "1plane8bppUncompressed.pcx",
                             "2plane1bppCompressed.pcx", "3plane1bppCompressed.pcx", "4plane1bppCompressed.pcx",
                             "3plane8bppCompressed.pcx"}) {
        CollectSink sink;
        const Status r = decodePcx(corpus::readBytes(dir / name), sink);
        ASSERT_TRUE(r.ok()) << name << ": " << r.error;
        EXPECT_TRUE(sink.complete()) << name;
        ASSERT_EQ(sink.pixels.size(), reference.pixels.size()) << name;
        for (std::size_t i = 0; i < sink.pixels.size(); ++i)
            ASSERT_EQ(argb(sink.pixels[i]), argb(reference.pixels[i])) << name << " pixel " << i;
    }
}

TEST(PcxCorpus, FourPlaneFileTakesItsColourFromTheHeader) {
    if (!corpus::haveTestdata()) GTEST_SKIP() << "no test data folder";
    CollectSink sink;
    ASSERT_TRUE(decodePcx(corpus::readBytes(corpus::testdataDir() / "pillow/p_4_planes.pcx"), sink).ok());
    ASSERT_EQ(sink.width, 1);
    EXPECT_EQ(sink.argbAt(0, 0), kRed);  // index 3, header entry 3
}

// The 300x225 photo stored as 3 x 8-bit PCX and as 24-bit BMP holds the same
// pixels; the BMP is read by Qt, independently of this program.
TEST(PcxCorpus, PhotoEqualsTheSameFileAsBmp) {
    if (!corpus::haveTestdata()) GTEST_SKIP() << "no test data folder";
#ifndef YZICON_HAVE_QT
    GTEST_SKIP() << "needs Qt's BMP reader";
#else
    const std::string stem = "Oregon Scientific DS6639 - DSC_0307 - small";
    CollectSink sink;
    const Status r =
        decodePcx(corpus::readBytes(corpus::testdataDir() / "commons-imaging/pcx/1" / (stem + ".pcx")), sink);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_TRUE(sink.complete());
    const QImage bmp = corpus::readWithQt(corpus::testdataDir() / "commons-imaging/bmp/1" / (stem + ".bmp"));
    ASSERT_FALSE(bmp.isNull());
    ASSERT_EQ(bmp.width(), sink.width);
    ASSERT_EQ(bmp.height(), sink.height);
    const auto d = corpus::compareWithQt(sink, bmp, {0, 0, sink.width, sink.height});
    EXPECT_EQ(d.pixels, 0) << "largest difference " << d.largest << ", first at " << d.firstX << "," << d.firstY;
#endif
}

// Every file of the test data that is a PCX by name or by its first bytes
// runs through the decoder: a whole picture with the sink's contract kept,
// or a reason. The sanitizer build proves no read leaves the file.
TEST(PcxCorpus, EveryFileDecodesWholeOrIsRefusedWithAReason) {
    if (!corpus::haveTestdata()) GTEST_SKIP() << "no test data folder";
    const int decoded = sweepCorpus("PCX", decodePcx, [](const corpus::fs::path& path, ByteView bytes) {
        return corpus::lowerExtension(path) == ".pcx" || sniffFormat(bytes) == PictureFormat::Pcx;
    });
    EXPECT_GT(decoded, 0);
}

}  // namespace
}  // namespace yz::imaging
