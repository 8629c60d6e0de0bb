// The icon checker: a small hand-made icon for each kind of fault Windows or
// a browser trips over, each found and named; a sound icon passes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <functional>
#include <sstream>

#include "convert/icon_set.h"
#include "convert/icon_report.h"
#include "icon/icon_check.h"
#include "imaging/ico_writer.h"
#include "imaging/png_writer.h"

namespace yz::convert {
namespace {

using imaging::RgbaImage;
namespace fs = std::filesystem;

// A disc with soft edges, as any good icon has, on a transparent square;
// hard cuts its alpha to on/off.
RgbaImage disc(int size, bool hard = false) {
    RgbaImage image{size, size, {}};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double r = std::hypot(x + 0.5 - size / 2.0, y + 0.5 - size / 2.0);
            double alpha = std::clamp(size * 0.4 - r + 0.5, 0.0, 1.0);
            if (hard) alpha = alpha >= 0.5 ? 1 : 0;
            image.rgba.insert(image.rgba.end(), {200, 60, 20, static_cast<std::uint8_t>(std::lround(alpha * 255))});
        }
    return image;
}

ByteBuffer icon(std::vector<RgbaImage> images) { return imaging::encodeIco(images); }

void put32(ByteBuffer& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> 8 * i);
}
std::uint32_t get32(const ByteBuffer& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
// Entry i's directory record and its data.
std::size_t record(std::size_t i) { return 6 + 16 * i; }
std::size_t data(const ByteBuffer& b, std::size_t i) { return get32(b, record(i) + 12); }

// A 32-bit bitmap entry of any size, 256 too (which the ICO writer stores as
// PNG); its AND mask clear.
ByteBuffer bitmapEntry(const RgbaImage& image) {
    const std::size_t w = static_cast<std::size_t>(image.width), h = static_cast<std::size_t>(image.height);
    ByteBuffer b(40 + w * h * 4 + (w + 31) / 32 * 4 * h, 0);
    put32(b, 0, 40);
    put32(b, 4, static_cast<std::uint32_t>(w));
    put32(b, 8, static_cast<std::uint32_t>(2 * h));
    b[12] = 1;
    b[14] = 32;
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            const std::uint8_t* p = &image.rgba[(y * w + x) * 4];
            std::uint8_t* q = &b[40 + ((h - 1 - y) * w + x) * 4];
            q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = p[3];
        }
    return b;
}

// 16, 32 and 256, soft-edged: sound, short only of Windows' 24 and 48.
ByteBuffer sound() { return icon({disc(16), disc(32), disc(256)}); }

struct Fault {
    const char* name;
    std::function<ByteBuffer()> make;
    const char* problem;  // found among the problems
};

const Fault kFaults[] = {
    {"NotAnIcon", [] { return ByteBuffer{'P', 'K', 3, 4, 0, 0, 0, 0}; }, "not an icon or cursor"},
    {"TooShort", [] { return ByteBuffer{0, 0, 1}; }, "too short"},
    {"NoEntry", [] { return ByteBuffer{0, 0, 1, 0, 0, 0}; }, "holds no entry"},
    {"DirectoryPastTheEnd", [] { auto b = sound(); b[4] = 0xE8, b[5] = 0x03; return b; }, "runs past the end"},  // 1000 entries
    {"EmptyEntry", [] { auto b = sound(); put32(b, record(1) + 8, 0); return b; }, "is empty"},
    {"EntryOutsideTheFile", [] { auto b = sound(); put32(b, record(1) + 12, static_cast<std::uint32_t>(b.size())); return b; },
     "lies outside the file"},
    {"EntriesOverlap",
     [] {
         // Entry 2 claims entry 1's bytes as well as its own.
         auto b = sound();
         put32(b, record(1) + 8, get32(b, record(1) + 8) + 16);
         put32(b, record(1) + 12, get32(b, record(1) + 12) - 16);
         return b;
     },
     "overlap"},
    {"Size256StoredAs255PNG", [] { auto b = sound(); b[record(2)] = b[record(2) + 1] = 255; return b; }, "stored as 255"},
    {"Size256StoredAs255Bitmap",
     [] {
         // Some tools store 256 as a bitmap, with 255 in the directory.
         ByteBuffer b = icon({disc(16), disc(256)});
         b.resize(data(b, 1));
         const ByteBuffer bitmap = bitmapEntry(disc(256));
         b.insert(b.end(), bitmap.begin(), bitmap.end());
         b[record(1)] = b[record(1) + 1] = 255;
         put32(b, record(1) + 8, static_cast<std::uint32_t>(bitmap.size()));
         return b;
     },
     "stored as 255"},
    {"DirectoryWidthDisagrees", [] { auto b = sound(); b[record(0)] = 17; return b; }, "says 17 wide but the bitmap is 16"},
    {"PngSizeDisagrees", [] { auto b = sound(); b[record(2)] = b[record(2) + 1] = 128; return b; }, "but the PNG is 256x256"},
    {"PngNotRgba", [] { auto b = sound(); b[data(b, 2) + 25] = 2; return b; }, "not 8-bit RGBA"},
    {"HeightNotDoubled", [] { auto b = sound(); put32(b, data(b, 0) + 8, 16); return b; }, "not doubled"},
    {"DirectoryDepthDisagrees", [] { auto b = sound(); b[record(0) + 6] = 8; return b; }, "says 8 bits but the bitmap holds 32"},
    {"Compressed", [] { auto b = sound(); put32(b, data(b, 0) + 16, 1); return b; }, "compressed"},
    {"AndMaskMissing", [] { auto b = sound(); put32(b, record(0) + 8, get32(b, record(0) + 8) - 64); return b; },
     "AND mask is missing"},
    {"AndMaskShort", [] { auto b = sound(); put32(b, record(0) + 8, get32(b, record(0) + 8) - 10); return b; },
     "AND mask is cut short"},
    {"PictureShort", [] { auto b = sound(); put32(b, record(0) + 8, 200); return b; }, "picture is cut short"},
    {"DuplicateSizes", [] { return icon({disc(16), disc(16), disc(32)}); }, "are both 16x16 at 32 bits"},
    {"AlphaCutToOnOff", [] { return icon({disc(16), disc(32, true), disc(48)}); }, "cut to transparent or opaque"},
    {"PngFirst", [] { return icon({disc(256), disc(16)}); }, "first entry is a PNG"},
    {"NothingVisible", [] { auto b = disc(16); for (std::size_t k = 3; k < b.rgba.size(); k += 4) b.rgba[k] = 0; return icon({b}); },
     "every pixel is transparent"},
    {"AlphaZeroButMaskShows",
     [] {
         auto image = disc(16);
         for (std::size_t k = 3; k < image.rgba.size(); k += 4) image.rgba[k] = 0;
         auto b = icon({image});
         std::fill(b.end() - 64, b.end(), 0);  // the AND mask cleared
         return b;
     },
     "alpha is 0 everywhere"},
};

class IconCheckFault : public testing::TestWithParam<Fault> {};

TEST_P(IconCheckFault, IsFoundAndSaysWhatWindowsDoes) {
    const ByteBuffer file = GetParam().make();
    const icon::CheckedIcon checked = icon::checkIcon(file);
    EXPECT_FALSE(checked.clean());
    const auto found = std::find_if(checked.problems.begin(), checked.problems.end(), [](const std::string& p) {
        return p.find(GetParam().problem) != std::string::npos;
    });
    std::string all;
    for (const std::string& p : checked.problems) all += p + "\n";
    ASSERT_NE(found, checked.problems.end()) << all;
    // Every message ends by telling what happens to the icon.
    EXPECT_NE(found->find(": "), std::string::npos) << *found;
}

INSTANTIATE_TEST_SUITE_P(Table, IconCheckFault, testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IconCheck, ASoundIconIsCleanAndListsItsEntries) {
    const icon::CheckedIcon checked = icon::checkIcon(sound());
    EXPECT_TRUE(checked.clean()) << (checked.problems.empty() ? "" : checked.problems.front());
    ASSERT_EQ(checked.entries.size(), 3u);
    EXPECT_EQ(checked.entries[0].width, 16);
    EXPECT_FALSE(checked.entries[0].png);
    EXPECT_EQ(checked.entries[2].width, 256);
    EXPECT_TRUE(checked.entries[2].png);
    EXPECT_EQ(checked.entries[2].bitCount, 32);
    EXPECT_TRUE(checked.entries[1].softAlpha);
    ASSERT_EQ(checked.notes.size(), 1u);
    EXPECT_NE(checked.notes[0].find("no 24x24, 48x48"), std::string::npos) << checked.notes[0];
}

// The most entries an icon can say it holds, each lying outside the file,
// and each sixteenth also empty: two kinds of problem, tens of thousands of
// each.
ByteBuffer everyEntryOutside() {
    constexpr std::size_t kCount = 65535;
    ByteBuffer b(6 + 16 * kCount, 0);
    b[2] = 1;
    b[4] = b[5] = 0xFF;
    for (std::size_t i = 0; i < kCount; ++i) {
        b[record(i)] = b[record(i) + 1] = 16;
        put32(b, record(i) + 8, i % 16 == 0 ? 0 : 1000);
        put32(b, record(i) + 12, 0x7FFFFFFF);
    }
    return b;
}

TEST(IconCheck, ProblemsOfOneKindPastTheFirstFewAreCounted) {
    const icon::CheckedIcon checked = icon::checkIcon(everyEntryOutside());
    ASSERT_EQ(checked.entries.size(), 65535u);
    ASSERT_EQ(checked.problems.size(), 2 * icon::kProblemsKeptPerKind);
    EXPECT_NE(checked.problems.front().find("entry 1 (16x16): is empty"), std::string::npos) << checked.problems.front();
    EXPECT_NE(checked.problems[1].find("entry 2 (16x16): lies outside the file"), std::string::npos) << checked.problems[1];
    ASSERT_EQ(checked.moreProblems.size(), 2u);
    // 61439 entries outside the file and 4096 empty ones, in the order
    // each kind passed the number kept.
    EXPECT_EQ(checked.moreProblems[0].kind, "entries outside the file");
    EXPECT_EQ(checked.moreProblems[0].count, 61439 - icon::kProblemsKeptPerKind);
    EXPECT_EQ(checked.moreProblems[1].kind, "empty entries");
    EXPECT_EQ(checked.moreProblems[1].count, 4096 - icon::kProblemsKeptPerKind);
}

TEST(IconCheck, TheReportOfAHugeDirectoryStaysReadable) {
    const fs::path file = fs::temp_directory_path() / ("yzicon-check-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".ico");
    const ByteBuffer bytes = everyEntryOutside();
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::ostringstream out, err;
    EXPECT_EQ(runCheck({file.string()}, out, err), 1);
    fs::remove(file);
    EXPECT_EQ(err.str(), "");
    const std::string report = out.str();
    const auto lines = std::count(report.begin(), report.end(), '\n');
    // A heading, 64 entries and a count of the rest, ten problems of each
    // kind and a count of each kind's rest, the note of Windows' sizes
    // missing: 89 lines, not 196,606.
    EXPECT_EQ(lines, 1 + 64 + 1 + 2 * 10 + 2 + 1) << report.substr(0, 2000);
    EXPECT_NE(report.find("\n  ... and 65471 more entries\n"), std::string::npos);
    EXPECT_NE(report.find("\n  problem: 4086 more of the same kind (empty entries)\n"), std::string::npos);
    EXPECT_NE(report.find("\n  problem: 61429 more of the same kind (entries outside the file)\n"), std::string::npos);
}

TEST(IconCheck, EntriesDecodeForThePreview) {
    const auto entries = icon::decodeIconEntries(sound());
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].rgba, disc(16).rgba);
    EXPECT_EQ(entries[2].rgba, disc(256).rgba);
}

}  // namespace
}  // namespace yz::convert
