// The icons this program writes, read back by the program's own ICO reader.
#include <gtest/gtest.h>

#include "icon/icon_layout.h"
#include "icon/program_icon.h"
#include "imaging/collect_sink.h"
#include "imaging/decoders.h"

namespace yz::icon {
namespace {

using imaging::test::argb;
using imaging::test::CollectSink;

// The icons this program writes must read back pixel for pixel: the
// program's header, 32-bit pixels with alpha 0 or 255, an all-zero mask.
class OwnIconTest : public testing::TestWithParam<int> {};

TEST_P(OwnIconTest, ReadsBackExactly) {
    const int n = GetParam();
    auto colourOf = [](int x, int y) {
        return imaging::Rgba{static_cast<std::uint8_t>(x * 5), static_cast<std::uint8_t>(y * 5),
                             static_cast<std::uint8_t>(x + y),
                             static_cast<std::uint8_t>((x + 2 * y) % 3 == 0 ? 0 : 255)};
    };
    ByteBuffer pixels(pixelBytesFor(n));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const imaging::Rgba c = colourOf(x, y);
            const std::size_t at = pixelOffset(n, x, y);
            pixels[at] = c.b, pixels[at + 1] = c.g, pixels[at + 2] = c.r, pixels[at + 3] = c.a;
        }
    const ByteBuffer file = programIconFile(n, pixels);
    ASSERT_EQ(imaging::sniffFormat(file), imaging::PictureFormat::Ico);
    CollectSink sink;
    const Status r = imaging::decodeIco(file, sink);
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_TRUE(sink.complete());
    ASSERT_EQ(sink.width, n);
    ASSERT_EQ(sink.height, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            ASSERT_EQ(sink.argbAt(x, y), argb(colourOf(x, y))) << "at " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(BothSizes, OwnIconTest, ::testing::Values(48, 16));

}  // namespace
}  // namespace yz::icon
