// Averaging and format sniffing.
#include <gtest/gtest.h>

#include <functional>

#include "imaging/decoders.h"
#include "imaging/png_writer.h"
#include "imaging/render.h"
#include "support/bmp_picture.h"
#include "support/jpeg_writer.h"

namespace yz::imaging {
namespace {

RgbImage grey(int w, int h, std::initializer_list<int> values) {
    RgbImage image(w, h, {0, 0, 0});
    std::size_t i = 0;
    for (int v : values) {
        image.rgb[i++] = static_cast<std::uint8_t>(v);
        image.rgb[i++] = static_cast<std::uint8_t>(v);
        image.rgb[i++] = static_cast<std::uint8_t>(v);
    }
    return image;
}

// Each target pixel of a 3x3 to 2x2 reduction covers one whole source pixel,
// two halves and a quarter: weights 1, .5, .5, .25 over 2.25.
TEST(Resample, ThreeByThreeIntoTwoByTwoUsesAreaWeights) {
    const RgbImage out = resampleImage(grey(3, 3, {0, 90, 180, 90, 180, 255, 180, 255, 0}), 2, 2);
    EXPECT_EQ(out.pixel(0, 0).r, 60);   // (0 + 45 + 45 + 45) / 2.25
    EXPECT_EQ(out.pixel(1, 0).r, 177);  // (45 + 180 + 45 + 127.5) / 2.25 = 176.7
    EXPECT_EQ(out.pixel(0, 1).r, 177);
    EXPECT_EQ(out.pixel(1, 1).r, 133);  // (45 + 127.5 + 127.5 + 0) / 2.25 = 133.3
}

TEST(Resample, SameSizeIsIdentityAndIntegerEnlargementRepeatsPixels) {
    const RgbImage source = grey(2, 2, {1, 2, 3, 4});
    EXPECT_EQ(resampleImage(source, 2, 2).rgb, source.rgb);
    const RgbImage big = resampleImage(source, 6, 6);
    EXPECT_EQ(big.pixel(2, 2).r, 1);
    EXPECT_EQ(big.pixel(3, 0).r, 2);
    EXPECT_EQ(big.pixel(0, 5).r, 3);
    EXPECT_EQ(big.pixel(5, 5).r, 4);
}

TEST(Render, UndecodableBytesGiveTheBackgroundAlone) {
    const ByteBuffer junk{'P', 'N', 'G', 0, 1, 2};
    const Rendering r = renderPicture(junk, 4, 3, {1, 2, 3});
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.error.empty());
    ASSERT_EQ(r.value.rgb.size(), 36u);
    EXPECT_EQ(r.value.pixel(3, 2), (Rgb{1, 2, 3}));
}

// Whoever wants a picture may stop wanting it: every decoder asks its sink
// before each row (libjpeg also while it reads a buffered file's scans,
// before the first row) and gives up with kStopped. A sink stopped from the
// start gets no row, one that stops after the first gets no second.
TEST(Render, DecodersGiveUpOnceTheSinkStops) {
    const int side = 96;
    const auto grey = [](int y, JSAMPLE* row) {
        for (int x = 0; x < side; ++x) row[x] = static_cast<JSAMPLE>(x * 2 + y);
    };
    RgbaImage rgba{side, side, std::vector<std::uint8_t>(side * side * 4, 200)};
    const struct {
        const char* name;
        ByteBuffer file;
    } pictures[] = {
        {"bmp", yz::test::makeBmp(side, side, [](int x, int y) { return Rgb{std::uint8_t(x), std::uint8_t(y), 7}; })},
        {"png", encodePng(rgba)},
        {"jpeg", yz::test::writeJpeg(side, side, grey, {.space = JCS_GRAYSCALE})},
        {"progressive jpeg", yz::test::writeJpeg(side, side, grey, {.space = JCS_GRAYSCALE, .progressive = true})},
    };
    struct StoppingSink final : RowSink {
        int stopAfter = 0;
        int rows = 0;
        void begin(int, int) override {}
        void row(int, std::span<const Rgba>) override { ++rows; }
        bool stopped() const override { return rows >= stopAfter; }
    };
    for (const auto& picture : pictures)
        for (const int stopAfter : {0, 1}) {
            StoppingSink sink;
            sink.stopAfter = stopAfter;
            const Status decoded = decodePicture(picture.file, sink, 0, 0);
            EXPECT_NE(decoded.error.find(kStopped), std::string::npos) << picture.name << ": " << decoded.error;
            EXPECT_EQ(sink.rows, stopAfter) << picture.name;
        }

    // renderPicture stops for a stop requested, with the background alone.
    std::stop_source stop;
    stop.request_stop();
    const Rendering stopped = renderPicture(pictures[0].file, 8, 8, Rgb{1, 2, 3}, stop.get_token());
    EXPECT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.value.rgb, RgbImage(8, 8, Rgb{1, 2, 3}).rgb);
}

TEST(Sniff, FormatsAreKnownByTheirFirstBytes) {
    EXPECT_EQ(sniffFormat(ByteBuffer{'B', 'M'}), PictureFormat::Bmp);
    EXPECT_EQ(sniffFormat(ByteBuffer{0xFF, 0xD8, 0xFF}), PictureFormat::Jpeg);
    EXPECT_EQ(sniffFormat(ByteBuffer{0, 0, 1, 0, 1, 0}), PictureFormat::Ico);
    EXPECT_EQ(sniffFormat(ByteBuffer{0, 0, 2, 0, 3, 0}), PictureFormat::Ico);
    EXPECT_EQ(sniffFormat(ByteBuffer{0, 0, 1, 0, 0, 0}), PictureFormat::Unknown);
    EXPECT_EQ(sniffFormat(ByteBuffer{'G', 'I', 'F', '8', '9', 'a'}), PictureFormat::Gif);
    ByteBuffer pcx(128, 0);
    pcx[0] = 0x0A, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8;
    EXPECT_EQ(sniffFormat(pcx), PictureFormat::Pcx);
    EXPECT_EQ(sniffFormat(ByteBuffer{'B'}), PictureFormat::Unknown);
    EXPECT_EQ(sniffFormat(ByteBuffer{}), PictureFormat::Unknown);
}

}  // namespace
}  // namespace yz::imaging
