#pragma once

// Drawing a picture file the way a picture box shows it: decoded row by row
// straight into an area average of the target size.

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "imaging/image.h"
#include "imaging/picture.h"

namespace yz::imaging {

// Always width x height: the picture drawn, or the background alone (with
// the reason) when it cannot be.
using Rendering = Result<RgbImage>;

// The picture stretched to fill width x height, width and height
// independently; every target pixel is the area-weighted average of the
// source pixels that fall on it, transparency composited over background.
// Once stop is requested the decoding gives up, and the background alone
// comes back with kStopped.
Rendering renderPicture(ByteView file, int width, int height, Rgb background, std::stop_token stop = {});

// The same averaging applied to an image already in memory.
RgbImage resampleImage(const RgbImage& source, int width, int height);

// Straight (not premultiplied) 8-bit RGBA, top row first, no row padding.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

struct TargetSize {
    int width;
    int height;
};

// The same area average into several targets at once, keeping the
// picture's transparency instead of compositing it: a target pixel's alpha
// is the average of the alpha it covers, its colour the average of the
// colours weighted by their alpha (a transparent pixel lends none). A
// picture is decoded once however many sizes are drawn from it.
class AlphaAreaAverage final : public RowSink {
public:
    explicit AlphaAreaAverage(std::vector<TargetSize> targets);
    ~AlphaAreaAverage() override;

    void begin(int width, int height) override;
    void row(int y, std::span<const Rgba> pixels) override;
    bool takesPieces() const override { return true; }
    void partialRow(int y, int first, int step, std::span<const Rgba> pixels) override;
    void column(int x, std::span<const Rgba> pixels) override;

    // What averaging a width x height picture into these targets holds: the
    // sums, and the maps from source to target pixels.
    static std::uint64_t bytesFor(std::span<const TargetSize> targets, int width, int height);

    // Target i; transparent all over when no picture arrived. A pixel that
    // came out fully transparent has colour 0.
    RgbaImage finish(std::size_t i) const;
    // Whether any pixel delivered was less than opaque.
    bool sawTransparency() const { return sawTransparency_; }

private:
    struct Target;
    // Into premultiplied_, from its start.
    void premultiply(std::span<const Rgba> pixels);
    // Row y of the picture, as premultiplied_ holds it, into every target:
    // the pixels from `first`, `step` apart; the others are zero there.
    void addRow(int y, int first, int step);
    // Target t's row sums, as they are, into its sums at row y.
    void addRowSums(Target& t, int y);
    // Zeroed memory for every target's sums at once, in large pages where
    // the system has them: a 256x256 target's sums alone are 2 MiB, and a
    // page fault for each of their 4 KiB pages cost more than averaging
    // into them did.
    class SumsMemory {
    public:
        explicit SumsMemory(std::size_t count);
        SumsMemory(const SumsMemory&) = delete;
        SumsMemory& operator=(const SumsMemory&) = delete;
        ~SumsMemory();
        std::uint64_t* data() const { return data_; }

    private:
        std::uint64_t* data_ = nullptr;
        void* mapping_ = nullptr;
        std::size_t length_ = 0;
    };
    std::unique_ptr<SumsMemory> sums_;
    std::vector<Target> targets_;
    int sourceWidth_ = 0, sourceHeight_ = 0;
    std::vector<std::uint32_t> premultiplied_;
    std::vector<std::uint32_t> prefix_;  // sums of premultiplied_ from the left, one pixel more
    // The last whole row given, while every target's row sums are still
    // that row's: a row the same as it (the flat rows of a logo or the
    // white of a scan) is added from those sums without being looked at
    // again.
    std::vector<Rgba> lastRow_;
    bool lastRowSummed_ = false;
    bool sawTransparency_ = false;
};

}  // namespace yz::imaging
