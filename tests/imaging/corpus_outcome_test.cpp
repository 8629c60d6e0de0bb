// Third-party files whose outcome is a decision of ours, for every format in
// one table: each goes through the decoder of the format named (whatever
// its first bytes claim, so a file the sniffing would turn away still tests
// its decoder), and is either drawn whole with the sink's contract kept or
// refused with a reason. No third-party file is a PNG on its own; the
// icons' PNG entries below go through the decoder a PNG file does. The
// corpus holds no SVG; one listed here would be drawn by librsvg where the
// build has it, and refused for want of it everywhere else.
#include <gtest/gtest.h>

#include <ostream>

#include "imaging/corpus_files.h"
#include "imaging/decoders.h"
#include "imaging/svg.h"

namespace yz::imaging {
namespace {

using namespace test;

struct CorpusOutcome {
    const char* path;
    PictureFormat format;
    bool decodes;
};

void PrintTo(const CorpusOutcome& c, std::ostream* os) { *os << c.path; }

class CorpusOutcomeTest : public ::testing::TestWithParam<CorpusOutcome> {};

TEST_P(CorpusOutcomeTest, DecodesOrRefusesAsDecided) {
    if (!corpus::haveTestdata()) GTEST_SKIP() << "no test data folder";
    const CorpusOutcome& c = GetParam();
    const ByteBuffer bytes = corpus::readBytes(corpus::testdataDir() / c.path);
    ASSERT_FALSE(bytes.empty()) << c.path;
    corpus::CorpusSink sink;
    Status r;
    switch (c.format) {
        case PictureFormat::Bmp: r = decodeBmp(bytes, sink); break;
        case PictureFormat::Gif: r = decodeGif(bytes, sink); break;
        case PictureFormat::Ico: r = decodeIco(bytes, sink); break;
        case PictureFormat::Jpeg: r = decodeJpeg(bytes, sink); break;
        case PictureFormat::Pcx: r = decodePcx(bytes, sink); break;
        case PictureFormat::Png: r = decodePng(bytes, sink); break;
        case PictureFormat::Svg:
            r = decodeSvg(bytes, sink);
            // Without a renderer the file decides nothing: every SVG is
            // refused with the same reason.
            if (!svgSupported()) {
                EXPECT_EQ(r.error, kNoSvgRenderer) << c.path;
                return;
            }
            break;
        case PictureFormat::Unknown: FAIL() << "no format named for " << c.path;
    }
    EXPECT_EQ(r.ok(), c.decodes) << c.path << ": " << r.error;
    if (r.ok()) {
        EXPECT_TRUE(sink.complete());
    } else {
        EXPECT_FALSE(r.error.empty());
    }
}

constexpr auto Bmp = PictureFormat::Bmp;
constexpr auto Gif = PictureFormat::Gif;
constexpr auto Ico = PictureFormat::Ico;
constexpr auto Jpeg = PictureFormat::Jpeg;
constexpr auto Pcx = PictureFormat::Pcx;

INSTANTIATE_TEST_SUITE_P(
    Testdata, CorpusOutcomeTest,
    ::testing::Values(
        // BMP (every BMP Suite file has its own list in bmp_test.cpp). RLE
        // with a delta across lines; runs past the right edge are clipped.
        CorpusOutcome{"commons-imaging/bmp/4/rle4deltaXY.bmp", Bmp, true},
        CorpusOutcome{"commons-imaging/bmp/4/rle8.bmp", Bmp, true},
        CorpusOutcome{"image-rs/images/bmp/images/lenient/rle_overflow.bmp", Bmp, true},
        CorpusOutcome{"image-rs/images/bmp/images/V3_A4_R4_G4_B4.bmp", Bmp, true},
        CorpusOutcome{"image-rs/bad/bmp/Bad_height.bmp", Bmp, false},

        // GIF. Huge canvases from tiny files: refused by size or by running
        // out of data, never by exhausting memory.
        CorpusOutcome{"image-gif/crashtest/issue-96-small-codesize-2.gif", Gif, false},
        CorpusOutcome{"image-gif/stall/issue-101-infinite-empty-loop.gif", Gif, false},
        CorpusOutcome{"libgd/gif/ossfuzz5700.gif", Gif, false},
        CorpusOutcome{"libgd/gif/php_bug_75571.gif", Gif, false},
        CorpusOutcome{"pillow/decompression_bomb.gif", Gif, false},
        CorpusOutcome{"wuffs/hippopotamus.interlaced.truncated.gif", Gif, false},
        CorpusOutcome{"libgd-gif-conformance/invalid/bad_lzw_code.gif", Gif, false},
        // Only the first frame counts, so a later frame far outside is harmless.
        CorpusOutcome{"pillow/decompression_bomb_extents.gif", Gif, true},
        CorpusOutcome{"libgd/gif/gif_nocolormaps.gif", Gif, true},
        CorpusOutcome{"libgd-gif-conformance/edge-cases/gif87a.gif", Gif, true},

        // ICO and CUR. 32-bit with its AND mask cut short, or missing: alpha
        // needs none.
        CorpusOutcome{"image-rs/images/ico/images/truncated_mask_32bpp.ico", Ico, true},
        CorpusOutcome{"serenityos/ico/malformed_maskless.ico", Ico, true},
        // The directory says 16x32, the DIB 16x16: the DIB is believed.
        CorpusOutcome{"pillow/hopper_unexpected.ico", Ico, true},
        // Entries stored as PNG, grey and colour, 16 to 256 wide.
        CorpusOutcome{"serenityos/ico/multiple-sizes-with-same-bpp.ico", Ico, true},
        CorpusOutcome{"pillow/hopper_draw.ico", Ico, true},
        CorpusOutcome{"image-rs/images/ico/images/png_l8.ico", Ico, true},
        CorpusOutcome{"image-rs/images/ico/images/png_rgb8.ico", Ico, true},
        // The directory's bit count is wrong; the PNG's own header is right.
        CorpusOutcome{"image-rs/images/ico/images/lenient-bpp.ico", Ico, true},
        // A PNG entry claiming a width past the limit: refused before any
        // allocation.
        CorpusOutcome{"image-rs/regression/ico/oom-0d0085eb7f66ea55d9119206235cd29e089b9140.ico", Ico, false},
        // The entry's size (372 bytes) ends inside its colour bitmap.
        CorpusOutcome{"image-rs/bad/ico/Bad_smile-incorrect-image-length.ico", Ico, false},
        // Entries 8 bytes long, shorter than the DIB header.
        CorpusOutcome{"pillow/mask_1.cur", Ico, false},
        // A DIB claiming 65535 rows in 198 bytes.
        CorpusOutcome{"pillow/decompression_bomb.ico", Ico, false},

        // JPEG.
        CorpusOutcome{"libjpeg-turbo/testimgari.jpg", Jpeg, true},  // arithmetic coding
        CorpusOutcome{"libjpeg-turbo/monkey12.jpg", Jpeg, false},   // 12-bit samples
        CorpusOutcome{"serenityos/jpg/12-bit.jpg", Jpeg, false},
        CorpusOutcome{"serenityos/jpg/12-bit-progressive.jpg", Jpeg, false},
        CorpusOutcome{"pillow/pil_sample_cmyk.jpg", Jpeg, true},
        CorpusOutcome{"serenityos/jpg/ycck-2112.jpg", Jpeg, true},
        CorpusOutcome{"commons-imaging/jpg/4/0x00-to-0xFF-between-segments.jpg", Jpeg, true},
        CorpusOutcome{"serenityos/jpg/random_bytes_between_segments.jpg", Jpeg, true},
        CorpusOutcome{"jpeg-decoder/crashtest/images/max_size.jpg", Jpeg, false},
        // Cut in the middle of its end marker: every pixel is there.
        CorpusOutcome{"pillow/truncated_jpeg.jpg", Jpeg, true},
        CorpusOutcome{"wuffs/peacock.default.truncated.jpeg", Jpeg, false},
        CorpusOutcome{"wuffs/peacock.progressive.truncated.jpeg", Jpeg, false},
        CorpusOutcome{"wuffs/peacock.progressive.scan003.jpeg", Jpeg, true},  // incomplete but closed

        // PCX.
        CorpusOutcome{"pillow/pil184.pcx", Pcx, true},
        // 24 bits in one plane: commons-imaging's own layout, BGR order,
        // which no other reader shares.
        CorpusOutcome{"commons-imaging/pcx/1/1plane24bppCompressed.pcx", Pcx, false},
        CorpusOutcome{"commons-imaging/pcx/1/1plane32bppCompressed.pcx", Pcx, false},
        CorpusOutcome{"pillow/01r_00.pcx", Pcx, false},  // 88 wide, 12 bytes a line
        CorpusOutcome{"pillow/ossfuzz-4836216264589312.pcx", Pcx, false}));

}  // namespace
}  // namespace yz::imaging
