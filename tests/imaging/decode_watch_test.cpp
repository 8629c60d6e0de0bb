// Watching a decode from outside: a stop ends it within a row, whatever the
// format, its progress grows to the end, and a cap below the formats' own
// refuses a picture before any row.
#include <gtest/gtest.h>

#include <string>

#include "imaging/decode_watch.h"
#include "imaging/decoders.h"
#include "imaging/png_fixture.h"
#include "support/jpeg_writer.h"

namespace yz::imaging {
namespace {

constexpr int kSide = 512;

// Sets the watch's stop once `after` rows have arrived, and counts the rows
// that come after that.
class StoppingSink final : public RowSink {
public:
    StoppingSink(DecodeWatch& watch, int after) : watch_(watch), after_(after) {}
    void begin(int, int) override { began = true; }
    void row(int, std::span<const Rgba>) override {
        if (watch_.stop) ++afterStop;
        if (++rows == after_) watch_.stop = true;
    }
    bool began = false;
    int rows = 0, afterStop = 0;

private:
    DecodeWatch& watch_;
    int after_;
};

ByteBuffer flatPng(bool interlaced) {
    test::PngPicture p;
    p.width = p.height = kSide;
    p.bitDepth = 8;
    p.colourType = 0;
    p.interlaced = interlaced;
    p.samples.assign(static_cast<std::size_t>(kSide) * kSide, 200);
    return test::pngFile(p);
}

struct Format {
    const char* name;
    ByteBuffer (*make)();
};

const Format kFormats[] = {
    {"Png", [] { return flatPng(false); }},
    {"PngInterlaced", [] { return flatPng(true); }},
    {"Jpeg", [] {
         return yz::test::writeJpegPixels(kSide, kSide, [](int, int) -> std::array<std::uint8_t, 4> { return {90, 90, 90, 0}; });
     }},
    {"JpegProgressive", [] {
         return yz::test::writeJpegPixels(kSide, kSide, [](int, int) -> std::array<std::uint8_t, 4> { return {90, 90, 90, 0}; },
                                          {.progressive = true});
     }},
};

class WatchedFormat : public ::testing::TestWithParam<Format> {};

TEST_P(WatchedFormat, StopsWithinARowAndShowsProgress) {
    const ByteBuffer file = GetParam().make();
    {
        DecodeWatch watch;
        const WatchedDecode watched(watch);
        StoppingSink sink(watch, 10);
        const Status decoded = decodePicture(file, sink);
        EXPECT_FALSE(decoded.ok());
        EXPECT_NE(decoded.error.find("stopped"), std::string::npos) << decoded.error;
        EXPECT_EQ(sink.afterStop, 0) << "rows delivered after the stop";
        EXPECT_GT(watch.total.load(), 0u);
        EXPECT_LT(watch.done.load(), watch.total.load());
    }
    {
        DecodeWatch watch;
        const WatchedDecode watched(watch);
        StoppingSink sink(watch, kSide + 1);  // never stops it
        ASSERT_TRUE(decodePicture(file, sink).ok());
        EXPECT_EQ(sink.rows, kSide);
        EXPECT_GT(watch.done.load(), 0u);
        EXPECT_LE(watch.done.load(), watch.total.load());
    }
    {
        DecodeWatch watch;
        watch.maxPixels = std::uint64_t{kSide} * kSide - 1;
        const WatchedDecode watched(watch);
        StoppingSink sink(watch, kSide + 1);
        const Status refused = decodePicture(file, sink);
        EXPECT_FALSE(refused.ok());
        EXPECT_NE(refused.error.find("more than the " + std::to_string(watch.maxPixels) + " allowed"), std::string::npos)
            << refused.error;
        EXPECT_FALSE(sink.began);
    }
    // Without a watch on the thread, nothing is stopped or capped.
    DecodeWatch unused;
    unused.stop = true;
    StoppingSink sink(unused, kSide + 1);
    EXPECT_TRUE(decodePicture(file, sink).ok());
}

INSTANTIATE_TEST_SUITE_P(Formats, WatchedFormat, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace yz::imaging
