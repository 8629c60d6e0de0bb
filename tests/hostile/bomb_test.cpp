// Pictures whose headers lie: enormous claimed sizes, directories that point
// outside the file, data that expands far beyond the file, scans that make a
// few hundred bytes cost a whole-picture buffer. Each goes through the
// converter in a child process with nothing limiting it, and what it cost is
// measured from outside: its peak resident memory and its processor time,
// from the kernel's accounting of the child. A limit on the child's memory
// would hide a bomb instead, since under one the allocation fails and the
// picture looks refused. Refusing with a message is as good as drawing, but
// the child must end by itself within the bounds.
//
// Under the sanitizers the converter runs some thirty times slower, so there
// its time is not held against it; the sanitizer also stops the process for
// good if it passes a hard ceiling.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

#include "hostile/child_run.h"
#include "base/byte_buffer.h"
#include "imaging/png_fixture.h"
#include "support/jpeg_writer.h"

namespace {

namespace fs = std::filesystem;
using yz::ByteBuffer;
using yz::imaging::test::appendBigEndian32;
using yz::imaging::test::appendPngChunk;
using Encoding = yz::test::JpegEncoding;
using yz::test::Outcome;
using yz::test::runMeasured;
using yz::test::scanOf;
using yz::test::writeFile;

// What one hostile picture may cost the converter, and four at once with
// --jobs 4. The sanitizers' own memory (some 25 MiB) fits in these too.
constexpr long kPeakLimitKib = 96 * 1024;
constexpr long kFourJobsPeakLimitKib = 160 * 1024;
// Each picture's CPU time is printed with its peak; the 2 s it may take is a
// figure to read there, not a bound to hold on a busy machine. The bound here
// is far above any of them and only catches a decoder that works its way
// through a claimed picture.
constexpr double kCpuLimitSeconds = 10.0;

void put16(ByteBuffer& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(ByteBuffer& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// --- BMP -------------------------------------------------------------------

ByteBuffer bmp(std::int32_t width, std::int32_t height, int bitCount, std::size_t dataBytes) {
    ByteBuffer b{'B', 'M'};
    put32(b, static_cast<std::uint32_t>(54 + dataBytes));
    put32(b, 0);
    put32(b, 54);
    put32(b, 40);
    put32(b, static_cast<std::uint32_t>(width));
    put32(b, static_cast<std::uint32_t>(height));
    put16(b, 1);
    put16(b, static_cast<std::uint32_t>(bitCount));
    for (int i = 0; i < 6; ++i) put32(b, 0);  // BI_RGB, image size, resolution, colours
    b.resize(b.size() + dataBytes, 0x5A);
    return b;
}

// --- GIF -------------------------------------------------------------------

// An LZW stream (minimum code size 2, so four colours) built to expand as far
// as the format allows: every code names the string just being defined, so
// the strings grow by one pixel each until the table holds 4096, and then the
// longest one is repeated. Each 12-bit code then yields about 4000 pixels.
ByteBuffer lzwExpanding(std::size_t repeats) {
    ByteBuffer out;
    std::uint32_t bits = 0;
    int count = 0;
    auto put = [&](std::uint32_t code, int width) {
        bits |= code << count;
        count += width;
        while (count >= 8) {
            out.push_back(static_cast<std::uint8_t>(bits));
            bits >>= 8;
            count -= 8;
        }
    };
    int width = 3;
    std::uint32_t next = 6;
    put(4, width);  // clear
    put(1, width);  // first pixel, defines nothing
    while (next < 4096) {
        put(next, width);
        if (++next == (1u << width) && width < 12) ++width;
    }
    for (std::size_t i = 0; i < repeats; ++i) put(4095, 12);
    put(5, 12);  // end of information
    if (count > 0) out.push_back(static_cast<std::uint8_t>(bits));
    return out;
}

// A plain stream of n pixels: a clear code before every second pixel keeps
// the table, and so the code width, from ever growing.
ByteBuffer lzwLiteral(std::size_t pixels) {
    ByteBuffer out;
    std::uint32_t bits = 0;
    int count = 0;
    auto put = [&](std::uint32_t code) {
        bits |= code << count;
        count += 3;
        while (count >= 8) {
            out.push_back(static_cast<std::uint8_t>(bits));
            bits >>= 8;
            count -= 8;
        }
    };
    for (std::size_t i = 0; i < pixels; ++i) {
        if (i % 2 == 0) put(4);
        put(static_cast<std::uint32_t>(i % 3));
    }
    put(5);
    if (count > 0) out.push_back(static_cast<std::uint8_t>(bits));
    return out;
}

ByteBuffer gif(int screenWidth, int screenHeight, int imageWidth, int imageHeight, const ByteBuffer& lzw) {
    ByteBuffer b{'G', 'I', 'F', '8', '9', 'a'};
    put16(b, screenWidth);
    put16(b, screenHeight);
    b.insert(b.end(), {0x81, 0, 0});  // global table of four colours
    b.insert(b.end(), {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
    b.push_back(0x2C);
    put16(b, 0);
    put16(b, 0);
    put16(b, imageWidth);
    put16(b, imageHeight);
    b.push_back(0);
    b.push_back(2);  // minimum code size
    for (std::size_t at = 0; at < lzw.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, lzw.size() - at);
        b.push_back(static_cast<std::uint8_t>(n));
        b.insert(b.end(), lzw.begin() + at, lzw.begin() + at + n);
    }
    b.push_back(0);
    b.push_back(0x3B);
    return b;
}

// --- JPEG ------------------------------------------------------------------

// A real 16x16 JPEG whose frame header is then changed to claim another size;
// its scans run out long before the claimed picture is complete, or, coded
// arithmetically, are read on with zeros without a complaint.
ByteBuffer jpegClaiming(std::uint16_t width, std::uint16_t height, const Encoding& e = {}) {
    ByteBuffer b = yz::test::writeJpegPixels(16, 16, [](int x, int y) -> std::array<std::uint8_t, 4> {
        return {static_cast<std::uint8_t>(x * 16), static_cast<std::uint8_t>(y * 16), 128, 0};
    }, e);
    for (std::size_t i = 2; i + 9 < b.size(); ++i) {
        const int m = b[i + 1];
        if (b[i] == 0xFF && (m == 0xC0 || m == 0xC1 || m == 0xC2 || m == 0xC9 || m == 0xCA)) {
            b[i + 5] = height >> 8;
            b[i + 6] = height & 0xFF;
            b[i + 7] = width >> 8;
            b[i + 8] = width & 0xFF;
            return b;
        }
    }
    return {};
}

ByteBuffer jpegClaiming(std::uint16_t width, std::uint16_t height, bool progressive) {
    return jpegClaiming(width, height, Encoding{.progressive = progressive, .quality = 75});
}

// A grey scan script of exactly 100 scans, the most a picture may have: the
// DC value in six successive approximations, then every AC coefficient in a
// scan of its own, the first 31 of them in two.
std::vector<jpeg_scan_info> hundredScans() {
    std::vector<jpeg_scan_info> scans{scanOf({0}, 0, 0, 0, 5)};
    for (int al = 4; al >= 0; --al) scans.push_back(scanOf({0}, 0, 0, al + 1, al));
    for (int k = 1; k <= 63; ++k) scans.push_back(scanOf({0}, k, k, 0, k <= 31 ? 1 : 0));
    for (int k = 1; k <= 31; ++k) scans.push_back(scanOf({0}, k, k, 1, 0));
    return scans;
}

// A sequential (not progressive) colour JPEG with one scan per component:
// libjpeg has to buffer the whole picture as coefficients before the last
// component arrives.
std::vector<jpeg_scan_info> oneScanPerComponent() {
    return {scanOf({0}, 0, 63), scanOf({1}, 0, 63), scanOf({2}, 0, 63)};
}

// --- PCX -------------------------------------------------------------------

ByteBuffer pcx(std::uint16_t xMax, std::uint16_t yMax, std::uint16_t bytesPerLine, const ByteBuffer& data) {
    ByteBuffer b{0x0A, 5, 1, 8};
    put16(b, 0);
    put16(b, 0);
    put16(b, xMax);
    put16(b, yMax);
    put16(b, 72);
    put16(b, 72);
    b.resize(b.size() + 48, 0);  // 16-colour palette, unused at 8 bits
    b.push_back(0);
    b.push_back(1);  // planes
    put16(b, bytesPerLine);
    put16(b, 1);
    b.resize(128, 0);
    b.insert(b.end(), data.begin(), data.end());
    b.push_back(0x0C);
    for (int i = 0; i < 256; ++i) b.insert(b.end(), {static_cast<std::uint8_t>(i), 0, static_cast<std::uint8_t>(255 - i)});
    return b;
}

// Runs of 63 bytes, the longest one count byte can say.
ByteBuffer pcxRuns(std::size_t runs) {
    ByteBuffer b;
    for (std::size_t i = 0; i < runs; ++i) b.insert(b.end(), {0xFF, static_cast<std::uint8_t>(i)});
    return b;
}

// --- ICO -------------------------------------------------------------------

struct IcoEntry {
    std::uint8_t width, height;
    std::uint32_t size, offset;
};

ByteBuffer icoDirectory(std::uint16_t count, const std::vector<IcoEntry>& entries) {
    ByteBuffer b;
    put16(b, 0);
    put16(b, 1);
    put16(b, count);
    for (const IcoEntry& e : entries) {
        b.insert(b.end(), {e.width, e.height, 0, 0});
        put16(b, 1);
        put16(b, 32);
        put32(b, e.size);
        put32(b, e.offset);
    }
    return b;
}

// A 32-bit DIB as an icon stores it: doubled height, colour rows, AND mask.
ByteBuffer icoDib(std::int32_t width, std::int32_t height, std::size_t dataBytes) {
    ByteBuffer b;
    put32(b, 40);
    put32(b, static_cast<std::uint32_t>(width));
    put32(b, static_cast<std::uint32_t>(height) * 2);
    put16(b, 1);
    put16(b, 32);
    for (int i = 0; i < 6; ++i) put32(b, 0);
    b.resize(b.size() + dataBytes, 0xC8);
    return b;
}

ByteBuffer icoWith(std::uint16_t count, std::uint8_t entryWidth, const ByteBuffer& dib) {
    ByteBuffer b = icoDirectory(count, {{entryWidth, entryWidth, static_cast<std::uint32_t>(dib.size()), 22}});
    b.insert(b.end(), dib.begin(), dib.end());
    return b;
}

// --- PNG and RLE BMP --------------------------------------------------------

// A greyscale PNG claiming width x height whose image data is `rows` rows of
// zeros (filter byte and samples), deflated as a stream so that no whole
// picture is ever held here: zeros compress about a thousandfold.
ByteBuffer png(std::uint32_t width, std::uint32_t height, bool interlaced, std::uint32_t rows) {
    ByteBuffer b{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ByteBuffer header;
    appendBigEndian32(header, width);
    appendBigEndian32(header, height);
    header.insert(header.end(), {8, 0, 0, 0, static_cast<std::uint8_t>(interlaced ? 1 : 0)});
    appendPngChunk(b, "IHDR", header);
    z_stream z{};
    deflateInit(&z, 9);
    const ByteBuffer zeros(std::size_t{width} + 1, 0);
    ByteBuffer compressed(1 << 16);
    ByteBuffer data;
    for (std::uint32_t i = 0; i <= rows; ++i) {
        z.next_in = const_cast<Bytef*>(zeros.data());
        z.avail_in = i < rows ? static_cast<uInt>(zeros.size()) : 0;
        const int flush = i < rows ? Z_NO_FLUSH : Z_FINISH;
        do {
            z.next_out = compressed.data();
            z.avail_out = static_cast<uInt>(compressed.size());
            deflate(&z, flush);
            data.insert(data.end(), compressed.data(), compressed.data() + (compressed.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    appendPngChunk(b, "IDAT", data);
    appendPngChunk(b, "IEND", {});
    return b;
}

// An RLE8 BMP claiming width x height whose stream is `stream`.
ByteBuffer rleBmp(std::int32_t width, std::int32_t height, const ByteBuffer& stream) {
    ByteBuffer b = bmp(width, height, 8, 0);
    b[30] = 1;  // BI_RLE8
    b.insert(b.end(), stream.begin(), stream.end());
    return b;
}

// --- the cases ---------------------------------------------------------------

// The LZW bomb fills 2^28 pixels from about 100 KB; a valid picture, it is
// decoded, in time linear in its pixels and memory bounded by the icon.
constexpr int kLzwBombSide = 16384;

enum class Verdict { Draws, Refused, Either };

struct Bomb {
    const char* name;
    ByteBuffer (*make)();
    // Draws: the valid pictures, however small their files. Refused: damaged
    // ones, and those that would hold more memory than their file pays for.
    Verdict verdict;
};

constexpr Verdict kDraws = Verdict::Draws, kRefused = Verdict::Refused, kEither = Verdict::Either;

const Bomb kBombs[] = {
    {"sane_bmp", [] { return bmp(16, 16, 24, 16 * 16 * 3); }, kDraws},
    {"sane_gif", [] { return gif(16, 16, 16, 16, lzwLiteral(256)); }, kDraws},
    {"sane_jpeg", [] { return jpegClaiming(16, 16, false); }, kDraws},
    {"bmp_2p31_pixels", [] { return bmp(65536, 32768, 24, 64); }, kEither},
    {"bmp_width_int_max", [] { return bmp(0x7FFFFFFF, 1, 1, 64); }, kEither},
    {"bmp_height_int_min", [] { return bmp(1, INT32_MIN, 24, 64); }, kEither},
    {"bmp_largest_allowed_no_data", [] { return bmp(16384, 16384, 24, 64); }, kEither},
    {"gif_65535_square", [] { return gif(65535, 65535, 65535, 65535, lzwExpanding(16)); }, kEither},
    {"gif_65535_screen_one_pixel", [] { return gif(65535, 65535, 1, 1, lzwLiteral(1)); }, kEither},
    {"gif_lzw_bomb",
     [] {
         const std::size_t side = kLzwBombSide;
         return gif(kLzwBombSide, kLzwBombSide, kLzwBombSide, kLzwBombSide, lzwExpanding(side * side / 4095 + 1));
     },
     kDraws},
    // One colour over nine million pixels, from a few kilobytes: within what
    // any picture may cost.
    {"gif_flat_3000_square", [] { return gif(3000, 3000, 3000, 3000, lzwExpanding(3000 * 3000 / 4095 + 1)); }, kDraws},
    {"gif_lzw_overflows_small_image", [] { return gif(64, 64, 64, 64, lzwExpanding(20000)); }, kEither},
    {"jpeg_65535_square", [] { return jpegClaiming(65535, 65535, false); }, kEither},
    {"jpeg_largest_allowed_baseline", [] { return jpegClaiming(16384, 16384, false); }, kEither},
    {"jpeg_largest_allowed_progressive", [] { return jpegClaiming(16384, 16384, true); }, kEither},
    {"jpeg_progressive_8000_square", [] { return jpegClaiming(8000, 8000, true); }, kRefused},
    {"jpeg_progressive_11000_square", [] { return jpegClaiming(11000, 11000, true); }, kRefused},
    // libjpeg would keep these whole as coefficients (512 MiB, 483 MiB) and
    // take seconds over their scans; an arithmetic decoder reads the data
    // missing from them as zeros without a complaint, so nothing but their
    // cost gives them away.
    {"jpeg_arithmetic_progressive_grey_16384x16376",
     [] { return jpegClaiming(16384, 16376, {.space = JCS_GRAYSCALE, .progressive = true, .arithmetic = true}); },
     kRefused},
    {"jpeg_arithmetic_progressive_grey_100_scans",
     [] { return jpegClaiming(16384, 16376, {.space = JCS_GRAYSCALE, .arithmetic = true, .scans = hundredScans()}); },
     kRefused},
    {"jpeg_sequential_scan_per_component_13000",
     [] { return jpegClaiming(13000, 13000, {.scans = oneScanPerComponent()}); }, kRefused},
    // Huffman-coded: libjpeg would buffer 512 MiB and only then find the data
    // cut short.
    {"jpeg_progressive_grey_16384x16376_cut_short",
     [] { return jpegClaiming(16384, 16376, {.space = JCS_GRAYSCALE, .progressive = true}); }, kRefused},
    {"pcx_65536_window", [] { return pcx(65535, 65535, 65535, pcxRuns(1000)); }, kEither},
    {"pcx_largest_allowed_short_data", [] { return pcx(16383, 16383, 16384, pcxRuns(100000)); }, kEither},
    {"ico_65535_entries", [] { return icoWith(65535, 16, icoDib(16, 16, 16 * 16 * 4 + 64)); }, kEither},
    {"ico_entries_outside_file",
     [] { return icoDirectory(2, {{16, 16, 0xFFFFFFFF, 0xFFFFFFF0}, {32, 32, 0x1000, 0x7FFFFFFF}}); }, kEither},
    {"ico_entry_claims_65535_square", [] { return icoWith(1, 0, icoDib(65535, 65535, 4096)); }, kEither},
    {"ico_entry_claims_largest_allowed", [] { return icoWith(1, 0, icoDib(16384, 16384, 4096)); }, kEither},
    {"sane_png", [] { return png(16, 16, false, 16); }, kDraws},
    {"png_65535_square", [] { return png(65535, 65535, false, 4); }, kEither},
    // Zeros inflating to 2^28 pixels: a valid picture, decoded row by row.
    {"png_deflate_bomb", [] { return png(kLzwBombSide, kLzwBombSide, false, kLzwBombSide); }, kDraws},
    // An interlaced picture is held whole: 1 GiB is past the whole budget,
    // 484 MB from 123 bytes out of proportion to the file.
    {"png_interlaced_largest_allowed", [] { return png(16384, 16384, true, 4); }, kEither},
    {"png_interlaced_11000_square", [] { return png(11000, 11000, true, 4); }, kEither},
    // 2^28 pixels claimed by a few bytes: an end of bitmap at once, or
    // deltas that skip it all; valid streams, drawn as the background.
    {"bmp_rle_end_at_once", [] { return rleBmp(kLzwBombSide, kLzwBombSide, {0, 1}); }, kDraws},
    {"bmp_rle_deltas",
     [] {
         ByteBuffer stream;
         for (int i = 0; i < kLzwBombSide / 255 + 1; ++i) stream.insert(stream.end(), {0, 2, 255, 255});
         return rleBmp(kLzwBombSide, kLzwBombSide, stream);
     },
     kEither},
};

class HostilePicture : public yz::test::ChildFolderTest<Bomb> {
protected:
    HostilePicture() : ChildFolderTest("yzicon-hostile") {}
};

TEST_P(HostilePicture, ConvertsOrRefusesWithinBounds) {
    const Bomb& bomb = GetParam();
    ASSERT_TRUE(fs::exists(YZICON_CONVERTER)) << YZICON_CONVERTER;
    const ByteBuffer bytes = bomb.make();
    ASSERT_FALSE(bytes.empty());
    const fs::path picture = dir_ / (std::string(bomb.name) + ".pic");
    const fs::path icon = dir_ / "out.ico";
    writeFile(picture, bytes);

    const Outcome out = runMeasured({YZICON_CONVERTER, "-o", icon.string(), picture.string()}, dir_ / "stderr.txt");
    const std::string& said = out.said;
    std::printf("[ bomb     ] %-44s %7zu bytes  exit %3d  %6.2f s  cpu %6.2f s  peak %7ld KiB  %s\n", bomb.name,
                bytes.size(), out.code, out.seconds, out.cpuSeconds, out.peakKib, out.firstLine().c_str());
    RecordProperty("seconds", std::to_string(out.seconds));
    RecordProperty("cpu_seconds", std::to_string(out.cpuSeconds));
    RecordProperty("peak_kib", std::to_string(out.peakKib));

    yz::test::expectWithinBounds(out, kPeakLimitKib, kCpuLimitSeconds);
    if (out.code == 0) {
        EXPECT_NE(bomb.verdict, kRefused) << "drawn";
        EXPECT_EQ(fs::file_size(icon), 9662u);
    } else {
        EXPECT_NE(bomb.verdict, kDraws) << said;
        EXPECT_NE(said.find(picture.filename().string()), std::string::npos) << "no message naming the file: " << said;
        EXPECT_FALSE(fs::exists(icon)) << "a refused picture left an output file";
    }
}

INSTANTIATE_TEST_SUITE_P(Bombs, HostilePicture, testing::ValuesIn(kBombs),
                         [](const testing::TestParamInfo<Bomb>& info) { return std::string(info.param.name); });

// Four workers each given a bomb must not cost four times one: the decoders
// share one budget, and these, which would hold far more than their files
// pay for, are refused before taking from it.
TEST_F(HostilePicture, FourBombsAtOnceWithinBounds) {
    ASSERT_TRUE(fs::exists(YZICON_CONVERTER)) << YZICON_CONVERTER;
    std::vector<std::string> args{YZICON_CONVERTER, "--jobs", "4", "-o", (dir_ / "icons").string() + "/"};
    const ByteBuffer bytes =
        jpegClaiming(16384, 16376, {.space = JCS_GRAYSCALE, .progressive = true, .arithmetic = true});
    for (int i = 0; i < 4; ++i) {
        const fs::path picture = dir_ / ("bomb" + std::to_string(i) + ".jpg");
        writeFile(picture, bytes);
        args.push_back(picture.string());
    }
    const Outcome out = runMeasured(args, dir_ / "stderr.txt");
    std::printf("[ bomb     ] %-44s %7zu bytes  exit %3d  %6.2f s  cpu %6.2f s  peak %7ld KiB\n",
                "four_arithmetic_progressive_jobs_4", bytes.size() * 4, out.code, out.seconds, out.cpuSeconds,
                out.peakKib);
    yz::test::expectWithinBounds(out, kFourJobsPeakLimitKib, kCpuLimitSeconds);
    EXPECT_EQ(out.code, 1) << out.said;
}

}  // namespace
