// The JPEG decoder: colour spaces and codings libjpeg offers, DCT scaling
// toward the target size, damaged files refused, and the third-party JPEGs
// read exactly as Qt (itself built on the same libjpeg) reads them.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include <jpeglib.h>

#include "imaging/collect_sink.h"
#include "imaging/corpus_files.h"
#include "imaging/decoder_cases.h"
#include "imaging/decoders.h"
#include "imaging/render.h"
#include "support/jpeg_writer.h"

namespace yz::imaging {
namespace {

using namespace test;

using Encoding = yz::test::JpegEncoding;

using SampleFn = std::function<std::array<std::uint8_t, 4>(int x, int y)>;

// A JPEG made with libjpeg's compressor, so every case states its picture.
ByteBuffer encodeJpeg(int width, int height, const SampleFn& sample, const Encoding& e = {}) {
    return yz::test::writeJpegPixels(width, height, sample, e);
}

// Left half red, right half blue: wide flat areas that survive compression.
const SampleFn kRedBlue = [](int x, int) -> std::array<std::uint8_t, 4> {
    return x < 16 ? std::array<std::uint8_t, 4>{255, 0, 0, 0} : std::array<std::uint8_t, 4>{0, 0, 255, 0};
};
// Grey 40 above, 200 below.
const SampleFn kGreySteps = [](int, int y) -> std::array<std::uint8_t, 4> {
    return {static_cast<std::uint8_t>(y < 8 ? 40 : 200), 0, 0, 0};
};
// Red on the left, blue on the right, as Adobe stores CMYK: inverted, 255
// meaning no ink.
const SampleFn kInvertedCmykRedBlue = [](int x, int) -> std::array<std::uint8_t, 4> {
    return x < 16 ? std::array<std::uint8_t, 4>{255, 0, 0, 255} : std::array<std::uint8_t, 4>{0, 0, 255, 255};
};
// The same in plain ink amounts.
const SampleFn kPlainCmykRedBlue = [](int x, int) -> std::array<std::uint8_t, 4> {
    return x < 16 ? std::array<std::uint8_t, 4>{0, 255, 255, 0} : std::array<std::uint8_t, 4>{255, 255, 0, 0};
};

ByteBuffer redBlue(Encoding e = {}) { return encodeJpeg(32, 16, kRedBlue, e); }

// The offset of the first byte after marker FF `code`, or 0.
std::size_t afterMarker(const ByteBuffer& b, std::uint8_t code) {
    for (std::size_t i = 0; i + 1 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == code) return i + 2;
    return 0;
}

// SOF0 after its marker: length(2) precision(1) height(2) width(2).
ByteBuffer withFrame(ByteBuffer b, int precision, int width, int height) {
    const std::size_t at = afterMarker(b, 0xC0);
    b[at + 2] = static_cast<std::uint8_t>(precision);
    b[at + 3] = static_cast<std::uint8_t>(height >> 8);
    b[at + 4] = static_cast<std::uint8_t>(height);
    b[at + 5] = static_cast<std::uint8_t>(width >> 8);
    b[at + 6] = static_cast<std::uint8_t>(width);
    return b;
}

// The first `count` restart markers renumbered, so each is out of sequence
// and libjpeg has to resynchronise, warning each time.
ByteBuffer withScrambledRestarts(ByteBuffer b, int count) {
    for (std::size_t i = afterMarker(b, 0xDA); i + 1 < b.size() && count > 0; ++i) {
        if (b[i] == 0xFF && b[i + 1] >= 0xD0 && b[i + 1] <= 0xD7) {
            b[i + 1] = static_cast<std::uint8_t>(0xD0 + (b[i + 1] - 0xD0 + 3) % 8);
            --count;
        }
    }
    return b;
}

ByteBuffer withoutLastBytes(ByteBuffer b, std::size_t n) {
    b.resize(b.size() - n);
    return b;
}

ByteBuffer cutToAThird(ByteBuffer b) {
    b.resize(b.size() / 3);
    return b;
}

ByteBuffer withBytesAt(ByteBuffer b, std::size_t at, std::initializer_list<std::uint8_t> bytes) {
    b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), bytes);
    return b;
}

ByteBuffer withEndMarker(ByteBuffer b) {
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
}

// Big enough that a third of it ends inside the scan data.
ByteBuffer largeRedBlue(bool progressive = false) {
    return encodeJpeg(256, 128, [](int x, int y) -> std::array<std::uint8_t, 4> {
        return {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y * 2), static_cast<std::uint8_t>(x ^ y), 0};
    }, {.progressive = progressive});
}

constexpr std::uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

// Lossy coding moves flat colours a little; a probe only has to be near.
constexpr int kLossy = 6;

// The decoder at full size, as the shared checks call a decoder.
Status decodeWhole(ByteView file, RowSink& sink) { return decodeJpeg(file, sink); }

std::vector<GoodPicture> goodJpegs() {
    const std::vector<Probe> redBlueProbes{{3, 8, kRed}, {28, 8, kBlue}};
    const std::vector<Probe> greyStepProbes{{8, 2, 0xFF282828}, {8, 13, 0xFFC8C8C8}};
    return {
        {"Baseline", redBlue(), 32, 16, redBlueProbes, kLossy},
        {"Progressive", redBlue({.progressive = true}), 32, 16, redBlueProbes, kLossy},
        {"ArithmeticCoded", redBlue({.arithmetic = true}), 32, 16, redBlueProbes, kLossy},
        {"RestartEveryMcu", redBlue({.restartInterval = 1}), 32, 16, redBlueProbes, kLossy},
        {"Greyscale", encodeJpeg(16, 16, kGreySteps, {.space = JCS_GRAYSCALE}), 16, 16, greyStepProbes, kLossy},
        {"CmykAdobeInverted", encodeJpeg(32, 16, kInvertedCmykRedBlue, {.space = JCS_CMYK}), 32, 16, redBlueProbes,
         kLossy},
        {"CmykWithoutAdobeMarker", encodeJpeg(32, 16, kPlainCmykRedBlue, {.space = JCS_CMYK, .adobeMarker = false}),
         32, 16, redBlueProbes, kLossy},
        // 64 scans of a grey picture, one per coefficient: many, but still
        // a picture real files could be.
        {"SixtyFourScans", encodeJpeg(16, 16, kGreySteps, {.space = JCS_GRAYSCALE, .scanPerCoefficient = true}), 16,
         16, greyStepProbes, kLossy},
        // One damaged restart interval costs a block or two, not the picture.
        {"OneRestartMarkerOutOfSequence",
         withScrambledRestarts(encodeJpeg(128, 128, kRedBlue, {.restartInterval = 1}), 1), 128, 128,
         {{3, 120, kRed}, {120, 120, kBlue}}, kLossy},
        // Every pixel is there, only the end marker is missing.
        {"BaselineWithoutEndMarker", withoutLastBytes(redBlue(), 2), 32, 16, redBlueProbes, kLossy},
        {"ProgressiveWithoutEndMarker", withoutLastBytes(redBlue({.progressive = true}), 2), 32, 16, redBlueProbes,
         kLossy},
        // Some writers pad between segments; libjpeg skips the bytes with a
        // warning, which must not cost the picture. The junk goes just
        // before the second marker (after SOI's FF D8 comes APP0).
        {"JunkBetweenSegments", withBytesAt(redBlue(), 2, {0x00, 0x12, 0x34, 0x00}), 32, 16, redBlueProbes, kLossy},
    };
}

class GoodJpegTest : public ::testing::TestWithParam<GoodPicture> {};

TEST_P(GoodJpegTest, DecodesEveryRowAndTheProbedColours) {
    expectPicture(decodeWhole, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Codings, GoodJpegTest, ::testing::ValuesIn(goodJpegs()),
                         [](const auto& info) { return std::string(info.param.name); });

// Found out from the markers before the scan data: refused before the sink
// hears of a picture.
std::vector<Spoiled> badJpegHeaders() {
    return {
        {"Empty", [](ByteBuffer& b) { b.clear(); }},
        {"StartMarkerOnly", [](ByteBuffer& b) { b.resize(2); }},
        {"NotAJpeg", [](ByteBuffer& b) { b = {'B', 'M', 0, 0, 0, 0}; }},
        {"CutInTheHeader", [](ByteBuffer& b) { b.resize(40); }},
        {"TwelveBitSamples", [](ByteBuffer& b) { b = withFrame(b, 12, 32, 16); }},
        {"ZeroWidth", [](ByteBuffer& b) { b = withFrame(b, 8, 0, 16); }},
        // 60000 x 60000 is within libjpeg's own limit but not within ours.
        {"HugeSizeClaim", [](ByteBuffer& b) { b = withFrame(b, 8, 60000, 60000); }},
        {"ScanPerCoefficientInColour",
         [](ByteBuffer& b) { b = encodeJpeg(16, 16, kRedBlue, {.scanPerCoefficient = true}); }},
    };
}

class BadJpegHeaderTest : public ::testing::TestWithParam<Spoiled> {};

TEST_P(BadJpegHeaderTest, FailsWithAReasonAndDeliversNoRows) {
    ByteBuffer file = redBlue();
    GetParam().spoil(file);
    expectRefusedBeforeAnyRow(decodeWhole, file);
}

INSTANTIATE_TEST_SUITE_P(Malformed, BadJpegHeaderTest, ::testing::ValuesIn(badJpegHeaders()),
                         [](const auto& info) { return std::string(info.param.name); });

// Found out in the scan data: rows may have gone out, but the file is
// refused, never finished with made-up rows.
std::vector<Spoiled> badJpegData() {
    return {
        {"CutInTheScanData", [](ByteBuffer& b) { b.resize(b.size() * 3 / 4); }},
        // An arithmetic decoder fills a missing tail with zeros without a
        // word, so for arithmetic coding running out of data is damage even
        // when only the end marker is missing.
        {"ArithmeticWithoutEndMarker", [](ByteBuffer& b) { b = withoutLastBytes(redBlue({.arithmetic = true}), 2); }},
        {"ProgressiveCut",
         [](ByteBuffer& b) { b = redBlue({.progressive = true}), b.resize(b.size() * 3 / 4); }},
        // Cut short and closed with an end marker: the data still runs out
        // before the picture does.
        {"CutWithEndMarkerAppended", [](ByteBuffer& b) { b = withEndMarker(cutToAThird(largeRedBlue())); }},
        {"ProgressiveCutWithEndMarkerAppended",
         [](ByteBuffer& b) { b = withEndMarker(cutToAThird(largeRedBlue(true))); }},
        {"RestartMarkersOutOfSequence",
         [](ByteBuffer& b) { b = withScrambledRestarts(encodeJpeg(128, 128, kRedBlue, {.restartInterval = 1}), 1000); }},
    };
}

class BadJpegDataTest : public ::testing::TestWithParam<Spoiled> {};

TEST_P(BadJpegDataTest, FailsWithAReason) {
    ByteBuffer file = redBlue();
    GetParam().spoil(file);
    expectRefused(decodeWhole, file, "jpeg: ");
}

INSTANTIATE_TEST_SUITE_P(Malformed, BadJpegDataTest, ::testing::ValuesIn(badJpegData()),
                         [](const auto& info) { return std::string(info.param.name); });

// A JPEG too big to keep in the repository, made once: 2000 x 1600 of a
// smooth gradient.
const ByteBuffer& largeJpeg() {
    static const ByteBuffer bytes = encodeJpeg(2000, 1600, [](int x, int y) -> std::array<std::uint8_t, 4> {
        return {static_cast<std::uint8_t>(x * 255 / 1999), static_cast<std::uint8_t>(y * 255 / 1599), 128, 0};
    }, {.quality = 75});
    return bytes;
}

struct ScaleCase {
    int targetWidth, targetHeight;
    int width, height;  // what libjpeg must deliver
};

class JpegScaleTest : public ::testing::TestWithParam<ScaleCase> {};

// The picture box asks for its own size; libjpeg then decodes at the
// smallest eighth that still covers it, through the same entry point the
// picture box uses.
TEST_P(JpegScaleTest, DecodesAtTheSmallestEighthCoveringTheTarget) {
    const ScaleCase& c = GetParam();
    CollectSink sink;
    const Status r = decodePicture(largeJpeg(), sink, c.targetWidth, c.targetHeight);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_TRUE(sink.complete());
    EXPECT_EQ(sink.width, c.width);
    EXPECT_EQ(sink.height, c.height);
}

INSTANTIATE_TEST_SUITE_P(Targets, JpegScaleTest,
                         ::testing::Values(ScaleCase{128, 128, 250, 200},  // the picture box: 1/8
                                           ScaleCase{1, 1, 250, 200},
                                           ScaleCase{250, 200, 250, 200},
                                           ScaleCase{251, 10, 500, 400},  // one pixel more: 2/8
                                           ScaleCase{10, 201, 500, 400},
                                           ScaleCase{1500, 10, 1500, 1200},  // 6/8
                                           ScaleCase{2000, 1600, 2000, 1600},
                                           ScaleCase{4000, 4000, 2000, 1600},  // never enlarged
                                           ScaleCase{0, 0, 2000, 1600}));     // 0: full size

TEST(JpegScale, RenderedPictureKeepsTheGradient) {
    const Rendering out = renderPicture(largeJpeg(), 128, 128, kFace);
    ASSERT_TRUE(out.ok()) << out.error;
    // Red grows to the right, green downwards, blue stays 128.
    EXPECT_LT(out.value.pixel(2, 64).r, 16);
    EXPECT_GT(out.value.pixel(125, 64).r, 240);
    EXPECT_LT(out.value.pixel(64, 2).g, 16);
    EXPECT_GT(out.value.pixel(64, 125).g, 240);
    EXPECT_NEAR(out.value.pixel(64, 64).b, 128, 3);
}

// Every file of the test data that is a JPEG by name or by its first bytes
// runs through the decoder: a whole picture with the sink's contract kept,
// or a reason. The sanitizer build proves no read leaves the file.
TEST(JpegCorpus, EveryFileDecodesWholeOrIsRefusedWithAReason) {
    if (!corpus::haveTestdata()) GTEST_SKIP() << "no test data folder";
    const int decoded = sweepCorpus("JPEG", decodeWhole, [](const corpus::fs::path& path, ByteView bytes) {
        const std::string ext = corpus::lowerExtension(path);
        return ext == ".jpg" || ext == ".jpeg" || sniffFormat(bytes) == PictureFormat::Jpeg;
    });
    EXPECT_GT(decoded, 0);
}

#ifdef YZICON_HAVE_QT
// Every JPEG of the test data, wherever both decode, exactly Qt's pixels.
// Qt reads through the system libjpeg with the same defaults (islow DCT,
// fancy upsampling) and turns inverted CMYK into RGB with the same
// arithmetic, so there is nothing to tolerate. Qt shows cut-off files
// partially; we refuse those, and only those may differ in outcome.
TEST(JpegCorpus, PixelsMatchQtAndOnlyCutFilesAreRefused) {
    const auto files = corpus::testdataFiles({".jpg", ".jpeg"});
    if (files.empty()) GTEST_SKIP() << "no test data folder";
    int compared = 0;
    for (const auto& path : files) {
        const std::string name = corpus::relativeName(path);
        corpus::CorpusSink sink;
        const Status r = decodeJpeg(corpus::readBytes(path), sink);
        const QImage qt = corpus::readWithQt(path);
        if (!r.ok()) {
            if (!qt.isNull()) {
                EXPECT_NE(r.error.find("Premature end"), std::string::npos) << name << ": " << r.error;
            }
            continue;
        }
        ++compared;
        ASSERT_FALSE(qt.isNull()) << name << ": we decode it, Qt does not";
        ASSERT_EQ(qt.width(), sink.width) << name;
        ASSERT_EQ(qt.height(), sink.height) << name;
        const auto d = corpus::compareWithQt(sink.picture, qt, {0, 0, sink.width, sink.height});
        EXPECT_EQ(d.pixels, 0) << name << ": largest difference " << d.largest << ", first at " << d.firstX << ","
                               << d.firstY;
    }
    EXPECT_GT(compared, 0);
}
#endif

}  // namespace
}  // namespace yz::imaging
