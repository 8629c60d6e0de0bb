// The other files a picture becomes: one PNG, a macOS icon and a website's
// set of icons. Each image in them must be exactly the picture drawn at its
// size, read back by our own reader and, where installed, by the tools
// people use on such files (icnsutils' icns2png, Pillow).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string_view>

#include "convert/favicon.h"
#include "convert/icns_writer.h"
#include "convert/icon_set.h"
#include "convert/options.h"
#include "convert/svg_publish.h"
#include "imaging/ico_writer.h"
#include "imaging/png_writer.h"
#include "imaging/svg.h"
#include "support/read_back.h"
#include "support/run_converter.h"
#include "support/svg_stored.h"

namespace yz::convert {
namespace {

using namespace yz::test;

// Soft alpha, a transparent corner and colours that change everywhere,
// wider than tall: any entry drawn at the wrong size or misread shows.
ByteBuffer rampPicture() {
    // The picture starts with no pixels and each pass of the loops appends four bytes, so the rows
    // end up top to bottom and left to right: 120 × 100 pixels, 48000 bytes in all.
    imaging::RgbaImage picture{120, 100, {}};
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            // The 12 × 12 top-left block is fully transparent. Elsewhere alpha is 2x + y, capped
            // at 255: (20, 30) gives 70 and (100, 80) gives 255, so alpha rises softly toward the
            // right and bottom.
            const auto alpha = static_cast<std::uint8_t>(x < 12 && y < 12 ? 0 : std::min(255, x * 2 + y));
            // Red is 2x, green 2y and blue x XOR y. With x below 120 and y below 100 these stay at
            // most 238, 198 and 127, so no cast wraps.
            picture.rgba.insert(picture.rgba.end(), {static_cast<std::uint8_t>(x * 2), static_cast<std::uint8_t>(y * 2),
                                                     static_cast<std::uint8_t>(x ^ y), alpha});
        }
    // The picture is encoded with the project's own PNG writer, so the converter reads it as it
    // would any PNG named on its command line.
    return imaging::encodePng(picture);
}

// The sizes go into a copy of the settings, and one image comes back per size. Callers match each
// image to the position of its size in the list, as in drawn[3] being the 192 image below.
std::vector<imaging::RgbaImage> drawnAt(ByteView picture, std::vector<int> sizes, IconSettings settings = {}) {
    settings.sizes = std::move(sizes);
    auto drawn = drawSizes(picture, settings);
    EXPECT_TRUE(drawn.ok()) << drawn.error;
    return drawn.value;
}

// The ICNS file's entries by type, in the file's order; the header's length
// and every entry's length checked against the file.
std::vector<std::pair<std::string, ByteBuffer>> icnsEntries(const ByteBuffer& file) {
    // Reads a big-endian 32-bit value at the given offset, as ICNS stores its lengths; the bytes
    // 00 00 01 0A give 266. Callers bound `at` before calling it.
    const auto be32 = [&](std::size_t at) {
        return std::uint32_t{file[at]} << 24 | std::uint32_t{file[at + 1]} << 16 | std::uint32_t{file[at + 2]} << 8 |
               file[at + 3];
    };
    std::vector<std::pair<std::string, ByteBuffer>> entries;
    // Under 8 bytes there is not even the tag and length of the header, so the walk stops here
    // rather than read past the buffer.
    EXPECT_GE(file.size(), 8u);
    if (file.size() < 8) return entries;
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "icns");
    // The header's length counts the whole file, its own 8 bytes included.
    EXPECT_EQ(be32(4), file.size());
    // Each entry is a four-byte type, then a four-byte length that includes those 8 bytes, then
    // its data. `at` moves on by that length to the next entry.
    for (std::size_t at = 8; at < file.size();) {
        // This check comes first because be32(at + 4) reads the bytes up to at + 7.
        if (at + 8 > file.size()) {
            ADD_FAILURE() << "an entry's header is cut short at " << at;
            break;
        }
        const std::size_t length = be32(at + 4);
        // A length under 8 would not move past the entry's own header, and 0 would loop forever. A
        // length running past the end would copy bytes the file lacks. Either case stops the walk
        // with a failure.
        if (length < 8 || at + length > file.size()) {
            ADD_FAILURE() << "an entry's length " << length << " runs past the file at " << at;
            break;
        }
        // The kept data is what follows the entry's 8-byte header; for the converter's files that
        // is one PNG.
        entries.emplace_back(std::string(file.begin() + at, file.begin() + at + 4),
                             ByteBuffer(file.begin() + at + 8, file.begin() + at + length));
        at += length;
    }
    return entries;
}

// Each row gives a command line and the format and sizes it must choose. The extension of -o
// decides the format, whatever its case (X.PNG). --format wins over the extension, also when -o is
// "-". PNG defaults to 48, ICNS to its seven sizes, and ICO leaves the list empty.
TEST(ConvertFormats, ParsesTheFormatFromTheNameOrTheOption) {
    struct Case {
        std::vector<std::string> args;
        Format format;
        std::vector<int> sizes;
    };
    const Case table[] = {
        {{"-o", "x.png", "a.jpg"}, Format::Png, {48}},
        {{"-o", "X.PNG", "--size", "1024", "a.jpg"}, Format::Png, {1024}},
        {{"--size=7", "-o", "x.png", "a.jpg"}, Format::Png, {7}},
        {{"-o", "x.icns", "a.jpg"}, Format::Icns, {16, 32, 64, 128, 256, 512, 1024}},
        {{"-o", "x.ico", "a.jpg"}, Format::Ico, {}},
        {{"-o", "x.png", "--format", "ico", "a.jpg"}, Format::Ico, {}},
        {{"-o", "-", "--format", "icns", "a.jpg"}, Format::Icns, {16, 32, 64, 128, 256, 512, 1024}},
        {{"--format=png", "--size", "64", "-o", "folder/", "a.jpg", "b.jpg"}, Format::Png, {64}},
    };
    for (const Case& c : table) {
        const ParsedOptions parsed = parseArguments(c.args);
        ASSERT_TRUE(parsed.ok()) << c.args[1] << ": " << parsed.error;
        EXPECT_EQ(parsed.value.settings.format, c.format) << c.args[1];
        EXPECT_EQ(parsed.value.settings.sizes, c.sizes) << c.args[1];
    }
    // --favicon takes a folder name in place of -o and keeps it as given.
    const ParsedOptions favicon = parseArguments(std::vector<std::string>{"--favicon", "site", "a.svg"});
    ASSERT_TRUE(favicon.ok()) << favicon.error;
    EXPECT_EQ(favicon.value.favicon, "site");
}

// Each row pairs a command line that must be refused with a fragment its error must contain, so
// the message names the value or rule at fault: --size 32 with an .ico output must mention '32'.
TEST(ConvertFormats, RefusesWhatTheFormatCannotHold) {
    const std::pair<std::vector<std::string>, std::string> table[] = {
        {{"--size", "32", "-o", "x.ico", "a"}, "'32'"},
        {{"--size", "1025", "-o", "x.png", "a"}, "'1025'"},
        {{"--size", "0", "-o", "x.png", "a"}, "'0'"},
        {{"--sizes", "16,32", "-o", "x.png", "a"}, "one size"},
        {{"--size", "16", "-o", "x.icns", "a"}, "16 to 1024"},
        {{"--sizes", "windows", "-o", "x.icns", "a"}, "16 to 1024"},
        {{"--format", "gif", "-o", "x", "a"}, "'gif'"},
        {{"--preview", "p.png", "-o", "x.icns", "a"}, "icns"},
        {{"--favicon", "site", "-o", "x.ico", "a"}, "no -o"},
        {{"--favicon", "site", "--size", "16", "a"}, "--size"},
        {{"--favicon", "site", "a", "b"}, "one picture"},
        {{"--favicon", "", "a"}, "folder name"},
    };
    // The ASSERT stops the test at the first row that is wrongly accepted, since its error text
    // would be meaningless.
    for (const auto& [args, needle] : table) {
        const ParsedOptions parsed = parseArguments(args);
        ASSERT_FALSE(parsed.ok()) << args[0] << " " << args[1];
        EXPECT_NE(parsed.error.find(needle), std::string::npos) << parsed.error;
    }
}

// The program name is passed in, and each fragment must appear somewhere in the text it returns.
TEST(ConvertFormats, HelpShowsEachFormatWithAnExample) {
    const std::string help = helpText("yzicon-convert");
    for (const char* needle : {"--format ico|png|icns", "--favicon FOLDER", "-o app.icns logo.png",
                               "--favicon site/", "--size 512 -o logo-512.png", "icp4 to ic10"})
        EXPECT_NE(help.find(needle), std::string::npos) << needle;
}

class ConvertFormatFiles : public InTemporaryFolder {
protected:
    void SetUp() override {
        InTemporaryFolder::SetUp();
        // When the base setup failed fatally there is no folder to write into, so SetUp returns
        // without writing the picture.
        if (HasFatalFailure()) return;
        picture_ = rampPicture();
        writeBytes(dir_ / "picture.png", picture_);
    }

    // A fatal assertion inside this helper returns only from the helper. The SetUp overrides
    // therefore check HasFatalFailure after calling it, and stop there.
    void convert(const std::vector<std::string>& args) {
        const Outcome r = runConverter(args, dir_, dir_);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // Nothing to say about a conversion that went well, but a batch's count.
        EXPECT_TRUE(r.err.empty() || r.err.starts_with("converted ")) << r.err;
    }

    ByteBuffer picture_;
};

TEST_F(ConvertFormatFiles, PngIsThePictureDrawnAtItsSize) {
    // 1 is the smallest size, 37 an odd one and 1024 the largest the parser allows, since 1025 is
    // refused above.
    for (const int size : {1, 37, 256, 1024}) {
        const std::string name = "out" + std::to_string(size) + ".png";
        convert({"--size", std::to_string(size), "-o", name, "picture.png"});
        const ByteBuffer written = bytesOf(dir_ / name);
        const imaging::RgbaImage expected = drawnAt(picture_, {size}).front();
        // Byte equality ties the output to the project's own encoder. The pixel check after it
        // reads the file back on its own, so it holds even if the two writers differed.
        EXPECT_EQ(written, imaging::encodePng(expected)) << size;
        const imaging::RgbaImage read = pixelsOf(written);
        EXPECT_EQ(read.width, size);
        EXPECT_EQ(read.height, size);
        EXPECT_EQ(read.rgba, expected.rgba) << size;
    }
}

// An -o ending in "/" names a folder. Each picture keeps its base name with the format's
// extension, as picture.png becoming mac/picture.icns below.
TEST_F(ConvertFormatFiles, BatchOfPngsIsNamedByTheFormat) {
    writeBytes(dir_ / "second.png", picture_);
    convert({"--format", "png", "--size", "20", "-o", "out/", "picture.png", "second.png"});
    EXPECT_EQ(pixelsOf(bytesOf(dir_ / "out" / "picture.png")).width, 20);
    EXPECT_EQ(pixelsOf(bytesOf(dir_ / "out" / "second.png")).width, 20);
    convert({"--format", "icns", "-o", "mac/", "picture.png"});
    EXPECT_EQ(icnsEntries(bytesOf(dir_ / "mac" / "picture.icns")).size(), std::size(kIcnsEntries));
}

class ConvertIcns : public ConvertFormatFiles {
protected:
    void SetUp() override {
        ConvertFormatFiles::SetUp();
        if (HasFatalFailure()) return;
        // The file is converted once here, and every ICNS test reads these bytes.
        convert({"-o", "icon.icns", "picture.png"});
        file_ = bytesOf(dir_ / "icon.icns");
        const std::vector<int> sizes(std::begin(kIcnsSizes), std::end(kIcnsSizes));
        const auto drawn = drawnAt(picture_, sizes);
        // Images are keyed by their pixel edge. A 1x type and an @2x type of the same pixel count,
        // such as 32 × 32 and 16@2x, share one expected image.
        for (std::size_t i = 0; i < drawn.size(); ++i) expected_[sizes[i]] = drawn[i];
    }

    ByteBuffer file_;
    std::map<int, imaging::RgbaImage> expected_;
};

TEST_F(ConvertIcns, EveryTypeHoldsThePngOfItsSize) {
    const auto entries = icnsEntries(file_);
    ASSERT_EQ(entries.size(), std::size(kIcnsEntries));
    // Entries are checked in file order against kIcnsEntries, type by type, each as the exact PNG
    // of its size.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& [type, png] = entries[i];
        EXPECT_EQ(type, kIcnsEntries[i].type);
        const imaging::RgbaImage& expected = expected_.at(kIcnsEntries[i].pixels);
        EXPECT_EQ(png, imaging::encodePng(expected)) << type;
        const imaging::RgbaImage read = pixelsOf(png);
        EXPECT_EQ(read.width, kIcnsEntries[i].pixels) << type;
        EXPECT_EQ(read.rgba, expected.rgba) << type;
    }
    // The types Finder looks for, 1x and @2x, every one present.
    std::vector<std::string> types;
    for (const auto& entry : entries) types.push_back(entry.first);
    // Vectors are compared whole, so the order of the types is checked as well as their presence.
    EXPECT_EQ(types, (std::vector<std::string>{"icp4", "icp5", "icp6", "ic07", "ic08", "ic09", "ic10", "ic11", "ic12",
                                               "ic13", "ic14"}));
}

TEST_F(ConvertIcns, Icns2pngListsAndExtractsEveryEntry) {
    // The check goes through the shell's command -v. Machines without the tool skip the test
    // rather than fail it.
    if (std::system("command -v icns2png >/dev/null") != 0) GTEST_SKIP() << "no icns2png (icnsutils)";
    const std::string list = "cd '" + dir_.string() + "' && icns2png -l icon.icns >list.txt 2>&1";
    ASSERT_EQ(std::system(list.c_str()), 0);
    const std::string listed = slurp(dir_ / "list.txt");
    // icns2png's listing reports the number of entries, which must be the eleven types written.
    EXPECT_NE(listed.find("11 elements total"), std::string::npos) << listed;
    const auto entries = icnsEntries(file_);
    for (const auto& [type, png] : entries) {
        // Each type must appear quoted and followed by a space, as the listing names it.
        const std::string line = "'" + type + "' ";
        EXPECT_NE(listed.find(line), std::string::npos) << type << "\n" << listed;
    }
    // icnsutils 0.8 decodes only the types it knows as PNG (ic08, ic09,
    // ic10: 256 to 1024); what it extracts must be the pixels drawn.
    const std::string extract = "cd '" + dir_.string() + "' && mkdir x && icns2png -x -o x icon.icns >/dev/null 2>&1";
    ASSERT_EQ(std::system(extract.c_str()), 0);
    int extracted = 0;
    // Every extracted file is looked up by its width, so an image at a size that was never drawn
    // fails the test, not just a wrong pixel.
    for (const auto& item : fs::directory_iterator(dir_ / "x")) {
        const imaging::RgbaImage read = pixelsOf(bytesOf(item.path()));
        ASSERT_TRUE(expected_.contains(read.width)) << item.path();
        EXPECT_EQ(read.rgba, expected_.at(read.width).rgba) << item.path();
        ++extracted;
    }
    EXPECT_GE(extracted, 3);
}

TEST_F(ConvertIcns, PillowOpensEveryEntry) {
    if (!havePillow()) GTEST_SKIP() << "no Pillow (python3-pil)";
    // Pillow reads the file in its own process and reports each entry's size and pixels.
    const std::vector<PillowEntry> entries = readWithPillow(dir_, "icon.icns");
    for (const PillowEntry& entry : entries) {
        ASSERT_EQ(entry.size.size(), 3u) << "an ICNS entry is named by width, height and scale";
        // Pillow names an ICNS entry by width, height and scale, so the pixel edge is width ×
        // scale: (16, 16, 2) needs the image drawn at 32.
        const int pixels = entry.size[0] * entry.size[2];
        EXPECT_EQ(entry.rgba, expected_.at(pixels).rgba) << entry.size[0] << "@" << entry.size[2] << "x";
    }
    EXPECT_EQ(entries.size(), std::size(kIcnsEntries));
}

class ConvertFavicon : public ConvertFormatFiles {
protected:
    void SetUp() override {
        ConvertFormatFiles::SetUp();
        if (HasFatalFailure()) return;
        // The hex 204080 given here is the kBackground the tests below expect.
        convert({"--favicon", "site", "--background", "204080", "picture.png"});
    }
    static constexpr imaging::Rgb kBackground{0x20, 0x40, 0x80};
};

TEST_F(ConvertFavicon, WritesEveryFileOfTheSet) {
    // Directory order is unspecified, so the names are sorted before the comparison.
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(dir_ / "site")) names.push_back(utf8(item.path().filename()));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"apple-touch-icon.png", "favicon.html", "favicon.ico", "icon-192.png",
                                               "icon-512-maskable.png", "icon-512.png", "site.webmanifest"}));
    const auto drawn = drawnAt(picture_, {16, 32, 48, 192, 512});
    // The first three drawn images, 16, 32 and 48, make the ICO. Index 3 is 192 and index 4 is
    // 512.
    EXPECT_EQ(bytesOf(dir_ / "site" / "favicon.ico"), imaging::encodeIco(std::span(drawn).first(3)));
    EXPECT_EQ(pixelsOf(bytesOf(dir_ / "site" / "icon-192.png")).rgba, drawn[3].rgba);
    EXPECT_EQ(pixelsOf(bytesOf(dir_ / "site" / "icon-512.png")).rgba, drawn[4].rgba);
}

TEST_F(ConvertFavicon, AppleTouchIconIsOpaqueOverTheBackground) {
    const imaging::RgbaImage icon = pixelsOf(bytesOf(dir_ / "site" / "apple-touch-icon.png"));
    const imaging::RgbaImage drawn = drawnAt(picture_, {kAppleTouchSize}).front();
    ASSERT_EQ(icon.width, kAppleTouchSize);
    ASSERT_EQ(icon.rgba.size(), drawn.rgba.size());
    const std::uint8_t behind[3] = {kBackground.r, kBackground.g, kBackground.b};
    for (std::size_t i = 0; i < icon.rgba.size(); i += 4) {
        ASSERT_EQ(icon.rgba[i + 3], 255) << i / 4;
        const int alpha = drawn.rgba[i + 3];
        for (int c = 0; c < 3; ++c) {
            // Each channel is the drawn colour laid over the background and rounded: colour 200 at
            // alpha 128 over 64 gives (25600 + 8128 + 127) / 255 = 132.
            const int mixed = (drawn.rgba[i + c] * alpha + behind[c] * (255 - alpha) + 127) / 255;
            ASSERT_EQ(icon.rgba[i + c], mixed) << "pixel " << i / 4 << " channel " << c;
        }
    }
    // The picture's transparent corner shows the background itself.
    EXPECT_EQ(icon.rgba[0], kBackground.r);
    EXPECT_EQ(icon.rgba[2], kBackground.b);
}

TEST_F(ConvertFavicon, MaskableIconKeepsThePictureInsideTheSafeCircle) {
    const imaging::RgbaImage icon = pixelsOf(bytesOf(dir_ / "site" / "icon-512-maskable.png"));
    ASSERT_EQ(icon.width, kMaskableSize);
    // Half the spare width on each side centres the inner square.
    const int inset = (kMaskableSize - kMaskableInner) / 2;
    // The corners of the picture lie within the circle of 40% about the centre.
    const double corner = (kMaskableSize / 2.0 - inset) * std::sqrt(2.0);
    EXPECT_LE(corner, 0.4 * kMaskableSize);
    const imaging::RgbaImage inner = drawnAt(picture_, {kMaskableInner}).front();
    for (int y = 0; y < kMaskableSize; ++y)
        for (int x = 0; x < kMaskableSize; ++x) {
            const std::uint8_t* p = &icon.rgba[(static_cast<std::size_t>(y) * kMaskableSize + x) * 4];
            ASSERT_EQ(p[3], 255) << x << "," << y;
            const bool inside = x >= inset && x < inset + kMaskableInner && y >= inset && y < inset + kMaskableInner;
            if (!inside) {
                ASSERT_TRUE(p[0] == kBackground.r && p[1] == kBackground.g && p[2] == kBackground.b) << x << "," << y;
            } else {
                const std::uint8_t* q = &inner.rgba[(static_cast<std::size_t>(y - inset) * kMaskableInner + x - inset) * 4];
                // Only fully opaque inner pixels are compared with the drawing. Partly transparent
                // ones are blended with the background, and here only their alpha of 255 is
                // checked.
                if (q[3] == 255) {
                    ASSERT_TRUE(p[0] == q[0] && p[1] == q[1] && p[2] == q[2]) << x << "," << y;
                }
            }
        }
}

TEST_F(ConvertFavicon, ManifestAndLinksNameTheFilesWritten) {
    // The check runs as a Python script, so it is skipped where /usr/bin/python3 cannot import
    // json.
    if (std::system("/usr/bin/python3 -c 'import json' 2>/dev/null") != 0) GTEST_SKIP() << "no python3";
    // Every icon the manifest names exists, at the size it says; the links
    // point at files of the set.
    const std::string script =
        "import json, os, re, struct, sys\n"
        "m = json.load(open('site/site.webmanifest'))\n"
        "assert m['name'] == 'picture' and m['background_color'] == '#204080', m\n"
        "purposes = []\n"
        "for icon in m['icons']:\n"
        "    data = open(os.path.join('site', icon['src']), 'rb').read()\n"
        "    w, h = struct.unpack('>II', data[16:24])\n"
        "    assert icon['sizes'] == '%dx%d' % (w, h) and icon['type'] == 'image/png', icon\n"
        "    purposes.append(icon.get('purpose', 'any'))\n"
        "assert purposes == ['any', 'any', 'maskable'], purposes\n"
        "links = re.findall(r'<link rel=\"([^\"]+)\" href=\"/([^\"]+)\"', open('site/favicon.html').read())\n"
        "assert [r for r, _ in links] == ['icon', 'apple-touch-icon', 'manifest'], links\n"
        "for _, href in links: assert os.path.isfile(os.path.join('site', href)), href\n";
    // The script is written into the folder and run from there, so its 'site/...' paths resolve
    // against the converted set.
    writeBytes(dir_ / "check.py", ByteBuffer(script.begin(), script.end()));
    const std::string command = "cd '" + dir_.string() + "' && /usr/bin/python3 check.py";
    // Exit status 0 means every assert in the script held.
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST(ConvertFaviconSet, SiteNameIsEscapedInTheManifest) {
    const auto set = faviconSet(rampPicture(), IconSettings{}, "a \"quoted\"\\name\n");
    ASSERT_TRUE(set.ok()) << set.error;
    const auto manifest = std::find_if(set.value.begin(), set.value.end(),
                                       [](const FaviconFile& f) { return f.name == "site.webmanifest"; });
    ASSERT_NE(manifest, set.value.end());
    const std::string text(manifest->bytes.begin(), manifest->bytes.end());
    EXPECT_NE(text.find(R"("name": "a \"quoted\"\\name\u000a")"), std::string::npos) << text;
}

// --- The manifest's colours ----------------------------------------------

// A thin blue frame round a picture mostly red: the border and the most
// common colour differ.
ByteBuffer framedInBlue() {
    // 64 × 64 pixels: a 2-pixel blue border (496 pixels), 14 green columns inside (840) and red
    // for the rest (2760). Red is the most common colour and blue is the border.
    return makeBmp(64, 64, [](int x, int y) {
        if (x < 2 || y < 2 || x >= 62 || y >= 62) return imaging::Rgb{0, 0, 255};
        return x < 16 ? imaging::Rgb{0, 160, 0} : imaging::Rgb{255, 0, 0};
    });
}

std::string manifestOf(const Result<std::vector<FaviconFile>>& set) {
    // Records a failure and returns empty text when the set failed or has no manifest, so the
    // searches in the caller then fail visibly.
    EXPECT_TRUE(set.ok()) << set.error;
    for (const FaviconFile& file : set.value)
        if (file.name == "site.webmanifest") return std::string(file.bytes.begin(), file.bytes.end());
    ADD_FAILURE() << "no manifest";
    return {};
}

TEST(ConvertFaviconSet, ManifestColoursComeFromThePicture) {
    struct Case {
        const char* name;
        Keying keying;
        std::optional<imaging::Rgb> given;
        const char* colour;
    };
    const Case table[] = {
        {"its border, when the whole border is one opaque colour", Keying::None, std::nullopt, "#0000ff"},
        {"its most common opaque colour, when the border is keyed away", Keying::Default, std::nullopt, "#ff0000"},
        {"--background, whatever the picture", Keying::None, imaging::Rgb{0x20, 0x40, 0x80}, "#204080"},
    };
    for (const Case& c : table) {
        IconSettings settings;
        settings.keying = c.keying;
        // The fourth argument is the given background. When it is present it decides both colours,
        // as the third row shows.
        const std::string manifest = manifestOf(faviconSet(framedInBlue(), settings, "site", c.given));
        EXPECT_NE(manifest.find("\"theme_color\": \"" + std::string(c.colour) + "\""), std::string::npos)
            << c.name << "\n" << manifest;
        EXPECT_NE(manifest.find("\"background_color\": \"" + std::string(c.colour) + "\""), std::string::npos)
            << c.name << "\n" << manifest;
    }
}

// A colour as the manifest writes it, "none" for no colour.
std::string hexOf(std::optional<imaging::Rgb> colour) {
    if (!colour) return "none";
    // "#rrggbb" is seven characters plus the terminating NUL, hence 8.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour->r, colour->g, colour->b);
    return text;
}

TEST(ConvertFaviconSet, SiteColourOfAnImage) {
    const auto image = [](std::vector<std::uint8_t> rgba) {
        // The side is the square root of the pixel count: 16 bytes give a 2 × 2 image and 36 bytes
        // a 3 × 3.
        const int side = static_cast<int>(std::lround(std::sqrt(rgba.size() / 4.0)));
        return imaging::RgbaImage{side, side, std::move(rgba)};
    };
    // 2x2: no border of one colour; the colour met most, then the first of equals.
    EXPECT_EQ(hexOf(siteColour(image({1, 2, 3, 255, 9, 9, 9, 255, 9, 9, 9, 255, 1, 2, 3, 128}))), "#090909");
    // Here the 9,9,9 pixel with alpha 0 is not counted, which leaves 1,2,3 twice against 9,9,9
    // once.
    EXPECT_EQ(hexOf(siteColour(image({1, 2, 3, 255, 9, 9, 9, 255, 9, 9, 9, 0, 1, 2, 3, 255}))), "#010203");
    // A border of one opaque colour wins over a centre of another.
    std::vector<std::uint8_t> framed;
    // A 3 × 3 image of opaque 7,7,7, whose byte 16 is the red of pixel 4, the centre. That centre
    // becomes 200, while the eight border pixels stay one colour.
    for (int i = 0; i < 9; ++i) framed.insert(framed.end(), {7, 7, 7, 255});
    framed[4 * 4] = 200;
    EXPECT_EQ(hexOf(siteColour(image(framed))), "#070707");
    // Nothing opaque: no colour of its own.
    EXPECT_FALSE(siteColour(image({1, 2, 3, 254, 9, 9, 9, 0, 9, 9, 9, 0, 1, 2, 3, 1})).has_value());
}

// --- The SVG of the set ----------------------------------------------------

// Everything here that reaches outside the document, beside what belongs.
constexpr std::string_view kHostileSvg = R"svg(<?xml version="1.0"?>
<?xml-stylesheet href="http://example.com/outside.css"?>
<!DOCTYPE svg [ <!ENTITY blue "#2980b9"> ]>
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="64" height="64" onload="alert(1)">
  <style>@import url("http://example.com/a.css"); @import 'b.css'; circle { fill: url(#g); stroke: url(http://example.com/s#z) } .k { fill: red }</style>
  <script>alert(2)</script>
  <defs><linearGradient id="g"><stop offset="0" stop-color="&blue;"/><stop offset="1" stop-color="#fff"/></linearGradient></defs>
  <circle cx="32" cy="32" r="28" style="stroke-width: 2; filter: url(file:///etc/f.svg#f)" onclick="steal()"/>
  <image href="file:///etc/passwd" width="10" height="10"/>
  <image xlink:href="data:image/png;base64,iVBORw0KGgo=" width="1" height="1"/>
  <use xlink:href="other.svg#a"/><use href="#g"/>
  <a href="http://example.com/"><rect class="k" width="4" height="4"/></a>
  <foreignObject><div xmlns="http://www.w3.org/1999/xhtml"><img src="http://example.com/p.png"/></div></foreignObject>
</svg>
)svg";

TEST(ConvertFaviconSvg, NothingThatReachesOutsideSurvives) {
    // Builds without an SVG reader skip the test rather than fail it.
    if (!imaging::svgSupported()) GTEST_SKIP() << "this build reads no SVG";
    const auto published = selfContainedSvg(ByteView(reinterpret_cast<const std::uint8_t*>(kHostileSvg.data()), kHostileSvg.size()));
    ASSERT_TRUE(published.ok()) << published.error;
    const std::string& svg = published.value;
    // Each listed fragment must be gone from the published text: external references, scripts,
    // event handlers, imports, the stylesheet instruction, the DOCTYPE and the entity declaration.
    for (const char* gone : {"file:", "example.com", "other.svg", "b.css", "<script", "alert", "@import", "onload", "onclick",
                             "steal", "xml-stylesheet", "<!DOCTYPE", "<!ENTITY", "foreignObject", "<img"})
        EXPECT_EQ(svg.find(gone), std::string::npos) << gone << " in\n" << svg;
    // What stays inside the document is kept: the gradient and the
    // references to it, a picture carried in the document, a link's content.
    for (const char* kept : {"<linearGradient id=\"g\">", "stop-color=\"#2980b9\"", "circle { fill: url(#g);",
                             ".k { fill: red }", "style=\"stroke-width: 2\"", "data:image/png;base64,iVBORw0KGgo=",
                             "<use href=\"#g\"/>", "<rect class=\"k\""})
        EXPECT_NE(svg.find(kept), std::string::npos) << kept << " not in\n" << svg;
}

TEST(ConvertFaviconSvg, CompressedOrUtf16ComesOutTheSame) {
    if (!imaging::svgSupported()) GTEST_SKIP() << "this build reads no SVG";
    const ByteView plain(reinterpret_cast<const std::uint8_t*>(kHostileSvg.data()), kHostileSvg.size());
    // The plain text's result is the reference, and the other encodings must give exactly its
    // bytes.
    const auto expected = selfContainedSvg(plain);
    ASSERT_TRUE(expected.ok()) << expected.error;
    // .svgz, as icon themes store SVG.
    ByteBuffer gzip = test::gzipped(plain);
    const auto fromGzip = selfContainedSvg(gzip);
    ASSERT_TRUE(fromGzip.ok()) << fromGzip.error;
    EXPECT_EQ(fromGzip.value, expected.value);
    // UTF-16 with its byte-order mark, the declaration saying so.
    std::string text(kHostileSvg);
    // 21 is the length of <?xml version="1.0"?>. It is replaced by a declaration that names
    // UTF-16, so the declared encoding matches the bytes.
    text.replace(text.find("<?xml version=\"1.0\"?>"), 21, "<?xml version=\"1.0\" encoding=\"UTF-16\"?>");
    const auto fromUtf16 = selfContainedSvg(test::utf16(text, true, true));
    ASSERT_TRUE(fromUtf16.ok()) << fromUtf16.error;
    EXPECT_EQ(fromUtf16.value, expected.value);
    // Damaged compression is refused, not guessed at.
    gzip.resize(gzip.size() / 2);
    EXPECT_FALSE(selfContainedSvg(gzip).ok());
}

TEST_F(ConvertFormatFiles, FaviconOfAnSvgCarriesItAndTheLinksNameIt) {
    if (!imaging::svgSupported()) GTEST_SKIP() << "this build reads no SVG";
    // The source SVG has a script, which must not reach the published icon.svg.
    const std::string logo = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\"><script>x()</script>"
                             "<circle cx=\"32\" cy=\"32\" r=\"28\" fill=\"#2980b9\"/></svg>";
    writeBytes(dir_ / "logo.svg", ByteBuffer(logo.begin(), logo.end()));
    convert({"--favicon", "svgsite", "logo.svg"});
    const std::string svg = slurp(dir_ / "svgsite" / "icon.svg");
    EXPECT_EQ(svg.find("script"), std::string::npos) << svg;
    // The document as read, drawn the same.
    IconSettings settings;
    // Keying is off, so both SVGs are compared exactly as drawn; the script does not affect what
    // is drawn.
    settings.keying = Keying::None;
    const ByteBuffer written(svg.begin(), svg.end());
    EXPECT_EQ(drawnAt(written, {48}, settings).front().rgba,
              drawnAt(ByteBuffer(logo.begin(), logo.end()), {48}, settings).front().rgba);
    const std::string links = slurp(dir_ / "svgsite" / "favicon.html");
    EXPECT_NE(links.find("<link rel=\"icon\" href=\"/icon.svg\" type=\"image/svg+xml\">\n"), std::string::npos)
        << links;
    // Named after favicon.ico: Chromium takes the last of equal icons.
    EXPECT_LT(links.find("/favicon.ico"), links.find("/icon.svg")) << links;
    // Other pictures have no SVG to give.
    convert({"--favicon", "site", "picture.png"});
    EXPECT_FALSE(fs::exists(dir_ / "site" / "icon.svg"));
    EXPECT_EQ(slurp(dir_ / "site" / "favicon.html").find("svg"), std::string::npos);
}

TEST_F(ConvertFormatFiles, FaviconOfAnUnreadablePictureWritesNothing) {
    // Only the first four bytes of a PNG signature, which no reader can decode.
    writeBytes(dir_ / "broken.png", ByteBuffer{0x89, 'P', 'N', 'G'});
    const Outcome r = runConverter({"--favicon", "site", "broken.png"}, dir_, dir_);
    // Exit code 1 comes with an error that starts with the file's name, and no part of the set is
    // left behind.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("broken.png: "), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "site" / "favicon.ico"));
}

}  // namespace
}  // namespace yz::convert
