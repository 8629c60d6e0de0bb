// The converter's icon tools run as a user runs them: --check passes every
// icon the converter writes and fails a broken one, --preview draws every
// entry on its three backgrounds, and Windows' sizes come smallest first
// and never empty, however small the picture.

#include <gtest/gtest.h>

#include <cmath>

#include "convert/icon_set.h"
#include "icon/icon_check.h"
#include "imaging/decoders.h"
#include "imaging/ico_writer.h"
#include "support/run_converter.h"

namespace {

using namespace yz::test;
using yz::ByteBuffer;
using yz::imaging::RgbaImage;

class IconTools : public InTemporaryFolder {
protected:
    Outcome run(const std::vector<std::string>& args) const { return runConverter(args, dir_, dir_); }
};

// A soft-edged disc over transparency, as an icon file: a picture with alpha
// of its own.
ByteBuffer softDisc(int size) {
    RgbaImage image{size, size, {}};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double r = std::hypot(x + 0.5 - size / 2.0, y + 0.5 - size / 2.0);
            const auto alpha = static_cast<std::uint8_t>(std::lround(std::clamp(size * 0.4 - r + 0.5, 0.0, 1.0) * 255));
            image.rgba.insert(image.rgba.end(), {30, 120, 220, alpha});
        }
    return yz::imaging::encodeIco(std::span(&image, 1));
}

RgbaImage decoded(const ByteBuffer& png) {
    struct Collect final : yz::imaging::RowSink {
        RgbaImage image;
        void begin(int width, int height) override { image = {width, height, std::vector<std::uint8_t>(4u * width * height)}; }
        void row(int y, std::span<const yz::imaging::Rgba> pixels) override {
            for (std::size_t x = 0; x < pixels.size(); ++x) {
                std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
                p[0] = pixels[x].r, p[1] = pixels[x].g, p[2] = pixels[x].b, p[3] = pixels[x].a;
            }
        }
    } collect;
    EXPECT_TRUE(yz::imaging::decodePng(png, collect).ok());
    return collect.image;
}

TEST_F(IconTools, CheckPassesEveryIconTheConverterWrites) {
    writeBytes(dir_ / "square.bmp", redSquareOnWhite());
    writeBytes(dir_ / "disc.ico", softDisc(96));
    writeBytes(dir_ / "dot.bmp", makeBmp(1, 1, [](int, int) { return yz::imaging::Rgb{200, 10, 10}; }));
    const std::vector<std::vector<std::string>> settings{
        {},
        {"--size", "16"},
        {"--sizes", "windows"},
        {"--sizes", "256,1,48"},
        {"--fit", "pad", "--sizes", "16,32"},
        {"--key", "edges", "--soft-edges", "--sizes", "windows"},
        {"--key", "none"},
        {"--soft-edges"},
    };
    for (const char* picture : {"square.bmp", "disc.ico", "dot.bmp"})
        for (const auto& setting : settings) {
            // The program's own icon of a one-colour picture keys it all
            // away, byte for byte as the program does; --check says so.
            if (std::string(picture) == "dot.bmp" && (setting.empty() || setting[0] == "--size")) continue;
            std::vector<std::string> args = setting;
            args.insert(args.end(), {"-o", "icon.ico", picture});
            std::string shown;
            for (const auto& a : args) shown += a + " ";
            SCOPED_TRACE(shown);
            ASSERT_EQ(run(args).exitCode, 0);
            const Outcome checked = run({"--check", "icon.ico"});
            EXPECT_EQ(checked.exitCode, 0) << checked.out;
            EXPECT_NE(checked.out.find("  ok\n"), std::string::npos) << checked.out;
            EXPECT_EQ(checked.out.find("problem"), std::string::npos) << checked.out;
        }
}

TEST_F(IconTools, CheckListsEachFileAndExitsOneOnAnyProblem) {
    writeBytes(dir_ / "good.ico", softDisc(32));
    ByteBuffer bad = softDisc(32);
    bad[6] = 255;  // the directory's width no longer the bitmap's
    writeBytes(dir_ / "bad.ico", bad);
    const Outcome r = run({"--check", "good.ico", "bad.ico", "missing.ico"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("good.ico: icon, 1 entry\n  1: 32x32, bitmap, 32 bits, soft alpha\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  note: no 16x16, 24x24, 48x48, 256x256: Windows scales another entry for those"),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find("bad.ico: icon, 1 entry\n  1: 255x32"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  problem: entry 1 (255x32): the directory says 255 wide but the bitmap is 32"),
              std::string::npos) << r.out;
    EXPECT_NE(r.err.find("missing.ico"), std::string::npos) << r.err;
    EXPECT_EQ(run({"--check", "good.ico"}).exitCode, 0);
}

TEST_F(IconTools, PreviewDrawsEveryEntryOnWhiteBlackAndGrey) {
    writeBytes(dir_ / "disc.ico", softDisc(96));
    const Outcome r = run({"--sizes", "32,16", "--preview", "sheet.png", "-o", "icon.ico", "disc.ico"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const RgbaImage sheet = decoded(bytesOf(dir_ / "sheet.png"));
    // Entries smallest first, 8 pixels apart and from the edges; a band per
    // background as tall as the largest entry and its margins.
    ASSERT_EQ(sheet.width, 8 + 16 + 8 + 32 + 8);
    ASSERT_EQ(sheet.height, 3 * (32 + 16));
    const auto at = [&](int x, int y) {
        const std::uint8_t* p = &sheet.rgba[(static_cast<std::size_t>(y) * sheet.width + x) * 4];
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    const std::vector<std::vector<int>> backgrounds{{255, 255, 255, 255}, {0, 0, 0, 255}, {0x3C, 0x3C, 0x3C, 255}};
    const auto entries = yz::icon::decodeIconEntries(bytesOf(dir_ / "icon.ico"));
    ASSERT_EQ(entries.size(), 2u);
    for (int band = 0; band < 3; ++band) {
        SCOPED_TRACE(band);
        const int top = band * 48;
        EXPECT_EQ(at(0, top), backgrounds[band]);
        // The 32 entry's transparent corner shows the band, its opaque
        // middle the disc's blue; the 16, centred, its middle too.
        EXPECT_EQ(at(32, top + 8), backgrounds[band]);
        EXPECT_EQ(at(32 + 16, top + 8 + 16), (std::vector<int>{30, 120, 220, 255}));
        EXPECT_EQ(at(8 + 8, top + 8 + 8 + 8), (std::vector<int>{30, 120, 220, 255}));
        // A soft edge pixel is drawn over the band as its alpha says.
        for (int x = 0; x < 32; ++x) {
            const std::uint8_t* e = &entries[1].rgba[(16 * 32 + x) * 4];
            if (e[3] == 0 || e[3] == 255) continue;
            const auto shown = at(32 + x, top + 8 + 16);
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(shown[c], (e[c] * e[3] + backgrounds[band][c] * (255 - e[3]) + 127) / 255) << x;
        }
    }
    EXPECT_NE(run({"--preview", "s.png", "-o", "-", "disc.ico"}).exitCode, 0);
}

TEST_F(IconTools, WindowsSizesComeSmallestFirstAndATinyPictureFillsThem) {
    writeBytes(dir_ / "dot.bmp", makeBmp(1, 1, [](int, int) { return yz::imaging::Rgb{200, 10, 10}; }));
    writeBytes(dir_ / "two.bmp", makeBmp(2, 1, [](int x, int) {
                   return x == 0 ? yz::imaging::Rgb{0, 0, 255} : yz::imaging::Rgb{255, 255, 255};
               }));
    for (const char* picture : {"dot.bmp", "two.bmp"}) {
        SCOPED_TRACE(picture);
        ASSERT_EQ(run({"--sizes", "windows", "-o", "icon.ico", picture}).exitCode, 0);
        const ByteBuffer file = bytesOf(dir_ / "icon.ico");
        const std::vector<int> expected{16, 20, 24, 32, 40, 48, 64, 0};
        ASSERT_EQ(file[4], expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(file[6 + 16 * i], expected[i]);
        const auto entries = yz::icon::decodeIconEntries(file);
        ASSERT_EQ(entries.size(), expected.size());
        for (const RgbaImage& e : entries) {
            int opaque = 0;
            for (std::size_t k = 3; k < e.rgba.size(); k += 4) opaque += e.rgba[k] == 255;
            // One colour: kept whole rather than keyed to nothing; two: the
            // white half keyed, the blue half kept.
            EXPECT_EQ(opaque, std::string(picture) == "dot.bmp" ? e.width * e.height : e.width * e.height / 2) << e.width;
        }
    }
}

}  // namespace
