// Progressive JPEGs shown at 1/8 scale come from their DC scans alone, and
// must be exactly the pixels libjpeg makes of the whole file at 1/8: every
// sampling, progression and coding in the table, and the progressive JPEGs
// of the test data. Where the DC path steps aside, libjpeg's own output is
// what comes back, so the identity holds for every case either way; the
// cases that must go the DC path also decode with their skipped scans
// emptied, which only a decoder that never reads them can do.
#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <functional>
#include <string>

#include "imaging/collect_sink.h"
#include "imaging/corpus_files.h"
#include "imaging/decoders.h"
#include "imaging/jpeg_layout.h"
#include "support/jpeg_writer.h"

namespace yz::imaging {
namespace {

using namespace test;
using yz::test::scanOf;
using Encoding = yz::test::JpegEncoding;
using SampleFn = std::function<std::array<std::uint8_t, 4>(int x, int y)>;

ByteBuffer encodeJpeg(int width, int height, const SampleFn& sample, const Encoding& e) {
    return yz::test::writeJpegPixels(width, height, sample, e);
}

// Texture at every scale and saturated edges, so that AC coefficients are
// plentiful and the reduced inverse DCT overshoots and clamps.
const SampleFn kBusy = [](int x, int y) -> std::array<std::uint8_t, 4> {
    const unsigned h = static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u;
    const int edge = ((x / 5 + y / 7) % 2) * 255;
    return {static_cast<std::uint8_t>((x * 255) / 97 ^ edge),
            static_cast<std::uint8_t>(((y * 3 + x) & 255) ^ (h >> 29)),
            static_cast<std::uint8_t>(edge ^ (h & 63)), 0};
};

struct Reference {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;
};

struct Escape {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// libjpeg's own 1/8-scale output of the whole file, with its defaults, as
// the libjpeg path of the decoder configures it.
Reference libjpegAtOneEighth(const ByteBuffer& bytes) {
    Reference out;
    jpeg_decompress_struct cinfo{};
    Escape err{};
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<Escape*>(c->err)->jump, 1); };
    err.pub.output_message = [](j_common_ptr) {};
    std::vector<JSAMPLE> line;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return {};
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = cinfo.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
    cinfo.scale_num = 1;
    cinfo.scale_denom = 8;
    jpeg_start_decompress(&cinfo);
    out.width = static_cast<int>(cinfo.output_width);
    out.height = static_cast<int>(cinfo.output_height);
    line.resize(static_cast<std::size_t>(out.width) * cinfo.output_components);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = line.data();
        jpeg_read_scanlines(&cinfo, &row, 1);
        for (int x = 0; x < out.width; ++x) {
            const JSAMPLE* p = &line[static_cast<std::size_t>(x) * cinfo.output_components];
            const std::uint8_t r = p[0], g = cinfo.output_components == 1 ? p[0] : p[1],
                               b = cinfo.output_components == 1 ? p[0] : p[2];
            out.argb.push_back(argb({r, g, b, 255}));
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    out.ok = true;
    return out;
}

// The scaled size libjpeg gives a component's blocks at 1/8
// (jpeg_calc_output_dimensions): 1, or more where subsampled chroma is
// scaled up in the inverse DCT instead of replicated.
int scaledSizeAtOneEighth(const jpeg::Frame& frame, int c) {
    int maxH = 1, maxV = 1;
    for (int i = 0; i < frame.componentCount; ++i) {
        maxH = std::max(maxH, frame.components[i].h);
        maxV = std::max(maxV, frame.components[i].v);
    }
    int size = 1;
    while (size < 8 && maxH % (frame.components[c].h * size * 2) == 0 && maxV % (frame.components[c].v * size * 2) == 0)
        size *= 2;
    return size;
}

// The file with the entropy-coded data of every scan the DC path skips cut
// out: what is left cannot be decoded by anything that reads those scans.
ByteBuffer withSkippedScansEmptied(const ByteBuffer& bytes) {
    const jpeg::JpegLayout layout = jpeg::walkJpeg(bytes);
    ByteBuffer out;
    std::size_t from = 0;
    for (const jpeg::Scan& scan : layout.scans) {
        if (scan.ss == 0 || scaledSizeAtOneEighth(layout.frame, scan.components[0]) != 1) continue;
        out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from),
                   bytes.begin() + static_cast<std::ptrdiff_t>(scan.dataBegin));
        from = scan.dataEnd;
    }
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end());
    return out;
}

// Where the two differ, for a readable failure.
std::string firstDifference(const CollectSink& ours, const Reference& ref) {
    if (ours.width != ref.width || ours.height != ref.height)
        return "size " + std::to_string(ours.width) + "x" + std::to_string(ours.height) + " vs " +
               std::to_string(ref.width) + "x" + std::to_string(ref.height);
    for (int y = 0; y < ref.height; ++y)
        for (int x = 0; x < ref.width; ++x)
            if (ours.argbAt(x, y) != ref.argb[static_cast<std::size_t>(y) * ref.width + x]) {
                char text[96];
                std::snprintf(text, sizeof text, "at %d,%d: %08x vs libjpeg's %08x", x, y, ours.argbAt(x, y),
                              ref.argb[static_cast<std::size_t>(y) * ref.width + x]);
                return text;
            }
    return {};
}

struct DcCase {
    const char* name;
    int width, height;
    Encoding encoding;
    bool dcPath;  // false: this path steps aside and libjpeg decodes it
};

const std::vector<jpeg_scan_info> kSuccessiveApproximation = {
    scanOf({0, 1, 2}, 0, 0, 0, 2), scanOf({0}, 1, 5, 0, 1),     scanOf({1}, 1, 63, 0, 1),
    scanOf({2}, 1, 63, 0, 1),      scanOf({0, 1, 2}, 0, 0, 2, 1), scanOf({0}, 6, 63, 0, 1),
    scanOf({0, 1, 2}, 0, 0, 1, 0), scanOf({0}, 1, 63, 1, 0),    scanOf({2}, 1, 63, 1, 0),
    scanOf({1}, 1, 63, 1, 0)};
const std::vector<jpeg_scan_info> kSeparateDcScans = {
    scanOf({0}, 0, 0), scanOf({1}, 0, 0),  scanOf({2}, 0, 0),   scanOf({0}, 1, 63),
    scanOf({1}, 1, 2), scanOf({1}, 3, 63), scanOf({2}, 1, 63)};
const std::vector<jpeg_scan_info> kDcOnlyRefined = {scanOf({0}, 0, 0, 0, 3), scanOf({0}, 0, 0, 3, 2),
                                                    scanOf({0}, 0, 0, 2, 1), scanOf({0}, 0, 0, 1, 0),
                                                    scanOf({0}, 1, 63)};

std::vector<DcCase> dcCases() {
    const std::vector<std::pair<int, int>> s444{{1, 1}, {1, 1}, {1, 1}}, s422{{2, 1}, {1, 1}, {1, 1}},
        s440{{1, 2}, {1, 1}, {1, 1}}, s411{{4, 1}, {1, 1}, {1, 1}}, s420{{2, 2}, {1, 1}, {1, 1}},
        s410{{4, 2}, {1, 1}, {1, 1}}, s444x2{{2, 1}, {2, 1}, {2, 1}};
    return {
        {"Colour444", 203, 117, {.progressive = true, .sampling = s444}, true},
        {"Colour422", 203, 117, {.progressive = true, .sampling = s422}, true},
        {"Colour440", 203, 117, {.progressive = true, .sampling = s440}, true},
        {"Colour411", 203, 117, {.progressive = true, .sampling = s411}, true},
        {"Colour420", 203, 117, {.progressive = true}, true},
        {"Colour420ChromaScaledUp", 200, 120, {.progressive = true, .quality = 60, .sampling = s420}, true},
        {"Colour410", 203, 117, {.progressive = true, .sampling = s410}, true},
        // Chroma scaled up four times in the inverse DCT (libjpeg's 4x4 one);
        // too many blocks for an interleaved scan, so every scan has one component.
        {"ChromaScaledFourTimesStepsAside", 203, 117, {.sampling = {{4, 4}, {1, 1}, {1, 1}}, .scans = kSeparateDcScans},
         false},
        {"Colour444AllTwoByOne", 203, 117, {.progressive = true, .sampling = s444x2}, true},
        {"Grey", 203, 117, {.space = JCS_GRAYSCALE, .progressive = true}, true},
        {"GreySampledTwoByTwo", 203, 117, {.space = JCS_GRAYSCALE, .progressive = true, .sampling = {{2, 2}}}, true},
        {"OnePixel", 1, 1, {.progressive = true}, true},
        {"SevenByNine", 7, 9, {.progressive = true}, true},
        {"SeventeenByThirtyThree", 17, 33, {.progressive = true, .sampling = s422}, true},
        {"OddLarge", 1001, 999, {.progressive = true, .quality = 85}, true},
        {"RestartEveryMcu", 203, 117, {.progressive = true, .restartInterval = 1}, true},
        {"RestartEverySevenMcus", 203, 117, {.progressive = true, .restartInterval = 7, .sampling = s444}, true},
        {"SuccessiveApproximation", 203, 117, {.scans = kSuccessiveApproximation}, true},
        {"SuccessiveApproximationWithRestarts", 203, 117, {.restartInterval = 3, .scans = kSuccessiveApproximation},
         true},
        {"SeparateDcScans", 203, 117, {.sampling = s420, .scans = kSeparateDcScans}, true},
        {"GreyDcRefinedThreeTimes", 203, 117, {.space = JCS_GRAYSCALE, .scans = kDcOnlyRefined}, true},
        // Quantisers above 255 at quality 1, and dequantised values past 16 bits.
        {"SixteenBitQuantisers", 203, 117, {.progressive = true, .quality = 1, .forceBaseline = false}, true},
        {"QualityHundred", 203, 117, {.progressive = true, .quality = 100, .sampling = s420}, true},
        {"ArithmeticStepsAside", 203, 117, {.progressive = true, .arithmetic = true}, false},
    };
}

class JpegDcTest : public testing::TestWithParam<DcCase> {};

TEST_P(JpegDcTest, IdenticalToLibjpegAtOneEighth) {
    const DcCase& c = GetParam();
    const ByteBuffer bytes = encodeJpeg(c.width, c.height, kBusy, c.encoding);
    const Reference ref = libjpegAtOneEighth(bytes);
    ASSERT_TRUE(ref.ok);
    CollectSink sink;
    const Status r = decodeJpeg(bytes, sink, 1, 1);
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_TRUE(sink.complete());
    EXPECT_EQ(firstDifference(sink, ref), "");

    CollectSink emptied;
    const Status e = decodeJpeg(withSkippedScansEmptied(bytes), emptied, 1, 1);
    if (c.dcPath) {
        ASSERT_TRUE(e.ok()) << "the skipped scans were read: " << e.error;
        EXPECT_EQ(firstDifference(emptied, ref), "");
    } else if (!c.encoding.arithmetic) {
        // The emptied file is no picture to libjpeg (an arithmetic decoder
        // reads missing data as zeros, so there it proves nothing).
        EXPECT_FALSE(e.ok()) << "libjpeg decoded a file with scans emptied";
    }
}

INSTANTIATE_TEST_SUITE_P(Codings, JpegDcTest, testing::ValuesIn(dcCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Larger targets than 1/8 keep decoding every scan through libjpeg.
TEST(JpegDc, OnlyAtOneEighth) {
    const ByteBuffer bytes = encodeJpeg(203, 117, kBusy, {.progressive = true});
    CollectSink sink;
    EXPECT_FALSE(decodeJpeg(withSkippedScansEmptied(bytes), sink, 100, 1).ok());
}

// Damage in the scans the DC path decodes is found there, as libjpeg finds it.
TEST(JpegDc, RefusesDcScanCutShort) {
    const ByteBuffer bytes = encodeJpeg(203, 117, kBusy, {.progressive = true});
    const jpeg::JpegLayout layout = jpeg::walkJpeg(bytes);
    ASSERT_FALSE(layout.scans.empty());
    const jpeg::Scan& dc = layout.scans.front();
    // The first DC scan stops halfway, and an end marker follows.
    ByteBuffer cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>((dc.dataBegin + dc.dataEnd) / 2));
    cut.insert(cut.end(), {0xFF, 0xD9});
    CollectSink sink;
    const Status r = decodeJpeg(cut, sink, 1, 1);
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find("Premature end"), std::string::npos) << r.error;
}

// Every progressive JPEG of the test data, at 1/8: where we draw it, it is
// libjpeg's picture.
TEST(JpegDcCorpus, ProgressiveFilesIdenticalToLibjpeg) {
    const auto files = corpus::testdataFiles({".jpg", ".jpeg"});
    if (files.empty()) GTEST_SKIP() << "no test data folder";
    int compared = 0;
    for (const auto& path : files) {
        const ByteBuffer bytes = corpus::readBytes(path);
        if (jpeg::walkJpeg(bytes).frame.marker != 0xC2) continue;
        CollectSink sink;
        if (!decodeJpeg(bytes, sink, 1, 1).ok()) continue;
        const Reference ref = libjpegAtOneEighth(bytes);
        ASSERT_TRUE(ref.ok) << corpus::relativeName(path);
        EXPECT_EQ(firstDifference(sink, ref), "") << corpus::relativeName(path);
        ++compared;
    }
    EXPECT_GT(compared, 10);
}

}  // namespace
}  // namespace yz::imaging
