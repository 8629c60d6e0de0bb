// What decoding may hold: memory in proportion to the file, and one budget
// shared by every thread, held by the JPEG decoder exactly while libjpeg
// keeps a whole picture's coefficients.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "imaging/collect_sink.h"
#include "imaging/decode_budget.h"
#include "imaging/decoders.h"
#include "support/jpeg_writer.h"

namespace yz::imaging {
namespace {

using namespace test;

ByteBuffer encodeJpeg(int width, int height, const yz::test::JpegEncoding& e, auto sample) {
    return yz::test::writeJpegPixels(width, height, sample, e);
}

TEST(DecodeBudget, MemoryHeldInProportionToTheFile) {
    EXPECT_TRUE(memoryInProportion(kFreeDecodeMemory, 0).ok());
    EXPECT_FALSE(memoryInProportion(kFreeDecodeMemory + 1, 0).ok());
    EXPECT_TRUE(memoryInProportion(kFreeDecodeMemory + 1024 * 1000, 1000).ok());
    EXPECT_FALSE(memoryInProportion(kFreeDecodeMemory + 1024 * 1000 + 1, 1000).ok());
    // No overflow at the extremes.
    EXPECT_FALSE(memoryInProportion(~std::uint64_t{0}, 1000).ok());
    EXPECT_TRUE(memoryInProportion(~std::uint64_t{0} / 2048, ~std::uint64_t{0} / 2048).ok());
}

TEST(DecodeBudget, MoreThanTheWholeBudgetFailsAtOnce) {
    EXPECT_EQ(reserveDecodeMemory(kDecodeMemoryBudget + 1).bytes(), 0u);
    EXPECT_EQ(decodeMemoryInUse(), 0u);
}

// Threads asking for more than fits together wait their turn; at no moment
// do they hold more than the budget, and every one gets through.
TEST(DecodeBudget, ThreadsShareOneBudget) {
    constexpr int kThreads = 6;
    const std::uint64_t share = kDecodeMemoryBudget / 2 - kMiB;  // two fit at once, three do not
    std::atomic<std::uint64_t> mostSeen{0};
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            const MemoryReservation held = reserveDecodeMemory(share);
            if (held.bytes() != share) return;
            std::uint64_t seen = decodeMemoryInUse(), before = mostSeen.load();
            while (seen > before && !mostSeen.compare_exchange_weak(before, seen)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ++done;
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(done.load(), kThreads);
    EXPECT_LE(mostSeen.load(), kDecodeMemoryBudget);
    EXPECT_EQ(mostSeen.load(), 2 * share);
    EXPECT_EQ(decodeMemoryInUse(), 0u);
}

// A sink that notes what the budget holds while rows arrive.
class BudgetWatch final : public RowSink {
public:
    void begin(int, int) override { atBegin = decodeMemoryInUse(); }
    void row(int, std::span<const Rgba>) override {
        const std::uint64_t now = decodeMemoryInUse();
        most = std::max(most, now);
        least = std::min(least, now);
    }
    Holding holding(int width, int height) const override { return held(width, height); }
    std::uint64_t atBegin = 0, most = 0, least = ~std::uint64_t{0};
    std::function<Holding(int, int)> held = [](int, int) { return Holding{}; };
};

// A photo stored on its side.
ByteBuffer turnedSideways(ByteBuffer jpeg) { return yz::test::withExifOrientation(std::move(jpeg), 6); }

std::array<std::uint8_t, 4> gradient(int x, int y) {
    return {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x + y), 0};
}

TEST(DecodeBudget, LibjpegCoefficientsAreReservedWhileDecoding) {
    // Arithmetic progressive goes through libjpeg, which buffers every
    // block's coefficients: 64 x 32 blocks of luma, 32 x 16 of each chroma.
    const ByteBuffer bytes = encodeJpeg(512, 256, {.progressive = true, .arithmetic = true}, gradient);
    BudgetWatch watch;
    ASSERT_TRUE(decodeJpeg(bytes, watch).ok());
    EXPECT_GE(watch.most, (64u * 32 + 2 * 32 * 16) * 128);
    EXPECT_EQ(decodeMemoryInUse(), 0u);
}

// One reservation, made before the first row and held to the last, covers
// the coefficients, libjpeg's working memory, the quarter turn and what the
// sink behind says it keeps: nothing is reserved while something is held, so
// decodes waiting for memory can never wait on one another.
TEST(DecodeBudget, ATurnedPhotoIsReservedForOnceWithItsSink) {
    const ByteBuffer bytes = turnedSideways(encodeJpeg(512, 256, {.progressive = true, .arithmetic = true}, gradient));
    BudgetWatch watch;
    watch.held = [](int, int) { return RowSink::Holding{0, 12345}; };
    ASSERT_TRUE(decodePicture(bytes, watch).ok());
    const std::uint64_t coefficients = (64u * 32 + 2 * 32 * 16) * 128, turn = 512u * 256 * 4;
    EXPECT_EQ(watch.atBegin, coefficients + 8 * kMiB + turn + 12345);
    EXPECT_EQ(watch.most, watch.atBegin);
    EXPECT_EQ(watch.least, watch.atBegin);
    EXPECT_EQ(decodeMemoryInUse(), 0u);
}

// What the file must pay for is the coefficients and the turn together:
// each alone would pass here, the two do not.
TEST(DecodeBudget, TheTurnIsPaidForWithTheCoefficients) {
    const ByteBuffer plain = encodeJpeg(512, 256, {.progressive = true, .arithmetic = true}, gradient);
    const ByteBuffer bytes = turnedSideways(plain);
    BudgetWatch watch;
    // The sink's picture part is as much as the file can pay for beside
    // the coefficients and the turn, then one byte more.
    const std::uint64_t allowance = kFreeDecodeMemory + kDecodeMemoryPerFileByte * bytes.size();
    const std::uint64_t used = (64u * 32 + 2 * 32 * 16) * 128 + 512u * 256 * 4;
    watch.held = [&](int, int) { return RowSink::Holding{allowance - used, 0}; };
    EXPECT_TRUE(decodePicture(bytes, watch).ok());
    watch.held = [&](int, int) { return RowSink::Holding{allowance - used + 1, 0}; };
    const Status refused = decodePicture(bytes, watch);
    EXPECT_FALSE(refused.ok());
    EXPECT_NE(refused.error.find("far more than a file of"), std::string::npos) << refused.error;
    EXPECT_EQ(decodeMemoryInUse(), 0u);
}

TEST(DecodeBudget, DcScansAtOneEighthReserveNothing) {
    const ByteBuffer bytes = encodeJpeg(512, 256, {.progressive = true}, gradient);
    BudgetWatch watch;
    ASSERT_TRUE(decodeJpeg(bytes, watch, 1, 1).ok());
    EXPECT_EQ(watch.most, 0u);
}

}  // namespace
}  // namespace yz::imaging
