// Multi-size icons read back entry by entry by the readers people use:
// Pillow, icoutils' icotool and Qt, each where it is installed. Every entry
// must come back at its size with exactly the pixels drawn for it.

#include <gtest/gtest.h>

#include <sstream>

#include "convert/icon_set.h"
#include "imaging/ico_writer.h"
#include "support/read_back.h"
#include "support/run_converter.h"

#ifdef YZICON_HAVE_QT
#include <QImageReader>
#endif

namespace yz::convert {
namespace {

using namespace yz::test;

// The sizes asked for, in the order the tests expect them back: entry i from every reader is
// matched against kSizes[i] and expected_[i].
const std::vector<int> kSizes{16, 24, 32, 48, 64, 128, 256};

// Every test starts from the same icon.ico, written in SetUp by the real converter. It also has
// expected_, the pixels drawSizes draws for the same source and sizes, so readers are checked
// against the engine's own drawing.
class ConvertReadBack : public InTemporaryFolder {
protected:
    void SetUp() override {
        InTemporaryFolder::SetUp();
        // A fatal failure in the base SetUp stops here, before anything is written into the
        // folder.
        if (HasFatalFailure()) return;
        // Soft alpha in a ramp, colours that change everywhere, and a fully
        // transparent corner: every way an entry could be misread shows.
        imaging::RgbaImage picture{96, 80, {}};
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                // Alpha is 0 in the 10x10 top-left corner and elsewhere rises with x and y, capped
                // at 255. At (20,5) it is 65; at (90,0) it is min(255, 270) = 255.
                const auto alpha = static_cast<std::uint8_t>(x < 10 && y < 10 ? 0 : std::min(255, x * 3 + y));
                // The casts to uint8_t wrap large values, so x=95 gives red 190. Rows are appended
                // in order, giving a packed RGBA buffer of 96*80*4 bytes.
                picture.rgba.insert(picture.rgba.end(), {static_cast<std::uint8_t>(x * 2), static_cast<std::uint8_t>(y * 3),
                                                         static_cast<std::uint8_t>(x ^ y), alpha});
            }
        // The picture goes to the converter as a one-entry ICO so its alpha is kept. The same
        // bytes feed drawSizes below.
        source_ = imaging::encodeIco(std::span(&picture, 1));
        writeBytes(dir_ / "picture.ico", source_);
        // Builds "16,24,32,48,64,128,256" for --sizes. A comma goes before every item but the
        // first.
        std::string list;
        for (const int n : kSizes) {
            if (!list.empty()) list += ',';
            list += std::to_string(n);
        }
        const Outcome r = runConverter({"--sizes", list, "-o", "icon.ico", "picture.ico"}, dir_, dir_);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        IconSettings settings;
        settings.sizes = kSizes;
        // Same sizes as the command line, so expected_ holds one image per size, in kSizes order.
        auto drawn = drawSizes(source_, settings);
        ASSERT_TRUE(drawn.ok()) << drawn.error;
        expected_ = std::move(drawn.value);
        // Guards the loops below, which read expected_[i] for every i under kSizes.size().
        ASSERT_EQ(expected_.size(), kSizes.size());
    }

    ByteBuffer source_;
    std::vector<imaging::RgbaImage> expected_;
};

TEST_F(ConvertReadBack, PillowReadsEveryEntryWithItsPixels) {
    if (!havePillow()) GTEST_SKIP() << "no Pillow (python3-pil)";
    const std::vector<PillowEntry> entries = readWithPillow(dir_, "icon.ico");
    ASSERT_EQ(entries.size(), kSizes.size());
    for (std::size_t i = 0; i < kSizes.size(); ++i) {
        EXPECT_EQ(entries[i].size, (std::vector<int>{kSizes[i], kSizes[i]}));
        EXPECT_EQ(entries[i].rgba, expected_[i].rgba) << kSizes[i];
    }
}

TEST_F(ConvertReadBack, IcotoolListsEveryEntry) {
    if (std::system("command -v icotool >/dev/null") != 0) GTEST_SKIP() << "no icotool (icoutils)";
    // The folder is single-quoted for the shell. The listing goes to list.txt so it can be
    // compared exactly.
    const std::string command = "cd '" + dir_.string() + "' && icotool -l icon.ico >list.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ostringstream expected;
    // One line per entry with a 1-based index, the first being "--icon --index=1 --width=16
    // --height=16 --bit-depth=32 --palette-size=0".
    for (std::size_t i = 0; i < kSizes.size(); ++i)
        expected << "--icon --index=" << i + 1 << " --width=" << kSizes[i] << " --height=" << kSizes[i]
                 << " --bit-depth=32 --palette-size=0\n";
    EXPECT_EQ(slurp(dir_ / "list.txt"), expected.str());
    // And takes each one out again.
    const std::string extract = "cd '" + dir_.string() + "' && icotool -x icon.ico -o . 2>/dev/null";
    ASSERT_EQ(std::system(extract.c_str()), 0);
    for (std::size_t i = 0; i < kSizes.size(); ++i) {
        // The file name expected for each extracted entry; the last is icon_7_256x256x32.png.
        const fs::path png = dir_ / ("icon_" + std::to_string(i + 1) + "_" + std::to_string(kSizes[i]) + "x" +
                                     std::to_string(kSizes[i]) + "x32.png");
        EXPECT_TRUE(fs::exists(png)) << png;
    }
}

TEST_F(ConvertReadBack, QtReadsEveryEntryWithItsPixels) {
#ifdef YZICON_HAVE_QT
    QImageReader reader(QString::fromStdString((dir_ / "icon.ico").string()), "ICO");
    ASSERT_EQ(reader.imageCount(), static_cast<int>(kSizes.size()));
    for (std::size_t i = 0; i < kSizes.size(); ++i) {
        // Selects entry i, so read decodes that entry only.
        ASSERT_TRUE(reader.jumpToImage(static_cast<int>(i)));
        const QImage read = reader.read();
        ASSERT_EQ(read.width(), kSizes[i]) << reader.errorString().toStdString();
        ASSERT_EQ(read.height(), kSizes[i]);
        // Qt's reader keeps its bitmaps premultiplied, where a faint
        // pixel's colour loses precision: compared premultiplied.
        const auto premultiplied = [](const QImage& image) {
            const QImage converted = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
            std::vector<std::uint8_t> pixels;
            for (int y = 0; y < converted.height(); ++y)
                pixels.insert(pixels.end(), converted.constScanLine(y), converted.constScanLine(y) + 4 * converted.width());
            return pixels;
        };
        // Wraps expected_[i]'s buffer without copying it, with a stride of 4*size because that
        // buffer is packed.
        const QImage expected(expected_[i].rgba.data(), kSizes[i], kSizes[i], 4 * kSizes[i], QImage::Format_RGBA8888);
        EXPECT_EQ(premultiplied(read), premultiplied(expected)) << kSizes[i] << ", read as format " << read.format();
    }
#else
    GTEST_SKIP() << "Qt is not built";
#endif
}

}  // namespace
}  // namespace yz::convert
