#include "convert/icon_set.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <span>

#include "icon/background.h"
#include "icon/keying.h"
#include "imaging/decoders.h"
#include "imaging/svg.h"

namespace yz::convert {

namespace {

using imaging::RgbaImage;

// Where the picture lands in a size x size square.
struct Placement {
    int x = 0, y = 0, width = 0, height = 0;
};

Placement placementIn(int size, Fit fit, int pictureWidth, int pictureHeight) {
    if (fit != Fit::Pad || pictureWidth == pictureHeight) return {0, 0, size, size};
    // The longer side fills the square; the shorter keeps the proportion,
    // rounded, at least one pixel, centred.
    const auto scaled = [size](std::int64_t side, std::int64_t longer) {
        return static_cast<int>(std::max<std::int64_t>(1, (side * size + longer / 2) / longer));
    };
    if (pictureWidth > pictureHeight) {
        const int height = scaled(pictureHeight, pictureWidth);
        return {0, (size - height) / 2, size, height};
    }
    const int width = scaled(pictureWidth, pictureHeight);
    return {(size - width) / 2, 0, width, size};
}

// Hands the decoded rows, cropped when asked to, to one area average with a
// target per size, laid out once the picture's own size is known.
class FittedSizes final : public imaging::RowSink {
public:
    FittedSizes(std::span<const int> sizes, Fit fit) : sizes_(sizes.begin(), sizes.end()), fit_(fit) {}

    // The sums of every size count against the budget for decoding, with
    // the decoder's own buffers.
    Holding holding(int width, int height) const override {
        const Shown shown = shownOf(width, height);
        return {0, imaging::AlphaAreaAverage::bytesFor(targetsFor(shown), shown.width, shown.height)};
    }

    void begin(int width, int height) override {
        if (!imaging::dimensionsAcceptable(width, height)) return;
        width_ = width;
        height_ = height;
        const Shown shown = shownOf(width, height);
        cropX_ = shown.x;
        cropY_ = shown.y;
        shownHeight_ = shown.height;
        for (const int size : sizes_) placements_.push_back(placementIn(size, fit_, shown.width, shown.height));
        average_.emplace(targetsFor(shown));
        average_->begin(shown.width, shown.height);
    }

    void row(int y, std::span<const imaging::Rgba> pixels) override {
        if (!average_ || pixels.size() != static_cast<std::size_t>(width_)) return;
        if (y < cropY_ || y >= cropY_ + shownHeight_) return;
        const std::size_t shownWidth = fit_ == Fit::Crop ? static_cast<std::size_t>(shownHeight_) : pixels.size();
        average_->row(y - cropY_, pixels.subspan(static_cast<std::size_t>(cropX_), shownWidth));
    }

    // Pieces go to the average, cropped as the rows are.
    bool takesPieces() const override { return true; }

    void partialRow(int y, int first, int step, std::span<const imaging::Rgba> pixels) override {
        if (!average_ || step <= 0 || first < 0 || y < cropY_ || y >= cropY_ + shownHeight_) return;
        const int shownWidth = fit_ == Fit::Crop ? shownHeight_ : width_;
        // The pieces from the first at or past the crop's left edge to the
        // last before its right one.
        const int skipped = first >= cropX_ ? 0 : (cropX_ - first + step - 1) / step;
        const std::int64_t start = first + std::int64_t{skipped} * step;
        const std::int64_t end = cropX_ + shownWidth;
        if (start >= end || static_cast<std::size_t>(skipped) >= pixels.size()) return;
        const auto count = std::min<std::size_t>(pixels.size() - static_cast<std::size_t>(skipped),
                                                 static_cast<std::size_t>((end - start + step - 1) / step));
        average_->partialRow(y - cropY_, static_cast<int>(start - cropX_), step,
                             pixels.subspan(static_cast<std::size_t>(skipped), count));
    }

    void column(int x, std::span<const imaging::Rgba> pixels) override {
        if (!average_ || x < cropX_ || pixels.size() != static_cast<std::size_t>(height_)) return;
        const int shownWidth = fit_ == Fit::Crop ? shownHeight_ : width_;
        if (x >= cropX_ + shownWidth) return;
        average_->column(x - cropX_, pixels.subspan(static_cast<std::size_t>(cropY_), static_cast<std::size_t>(shownHeight_)));
    }

    bool sawTransparency() const { return average_ && average_->sawTransparency(); }

    // Size i, its picture placed in the square, with the automatic key: the
    // top-right pixel of the picture itself, wherever the fit placed it.
    RgbaImage finish(std::size_t i, icon::KeyColour& topRight) const {
        const int size = sizes_[i];
        const Placement at = placements_.empty() ? Placement{0, 0, size, size} : placements_[i];
        RgbaImage drawn = average_ ? average_->finish(i) : RgbaImage{};
        topRight = icon::topRightKey(drawn);
        if (!average_) return {size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4, 0)};
        if (at.width == size && at.height == size) return drawn;
        RgbaImage square{size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4, 0)};
        for (int y = 0; y < at.height; ++y)
            std::copy_n(drawn.rgba.begin() + static_cast<std::ptrdiff_t>(y) * at.width * 4, at.width * 4,
                        square.rgba.begin() + (static_cast<std::ptrdiff_t>(at.y + y) * size + at.x) * 4);
        return square;
    }

private:
    // The part of the picture drawn: all of it, or the centred square.
    struct Shown {
        int x = 0, y = 0, width = 0, height = 0;
    };
    Shown shownOf(int width, int height) const {
        if (fit_ != Fit::Crop) return {0, 0, width, height};
        const int side = std::min(width, height);
        return {(width - side) / 2, (height - side) / 2, side, side};
    }
    std::vector<imaging::TargetSize> targetsFor(const Shown& shown) const {
        std::vector<imaging::TargetSize> targets;
        for (const int size : sizes_) {
            const Placement at = placementIn(size, fit_, shown.width, shown.height);
            targets.push_back({at.width, at.height});
        }
        return targets;
    }

    std::vector<int> sizes_;
    Fit fit_;
    int width_ = 0, height_ = 0, shownHeight_ = 0, cropX_ = 0, cropY_ = 0;
    std::vector<Placement> placements_;
    std::optional<imaging::AlphaAreaAverage> average_;
};

// Background becomes fully transparent, as settings.keying says; an entry
// that would be left with nothing visible (a picture of one colour, or one
// smaller than the icon whose top-right pixel is all of it) is kept as it is
// drawn rather than written empty.
void applyKey(RgbaImage& image, icon::KeyColour key, const IconSettings& settings) {
    const icon::PixelMask background = settings.keying == Keying::Edges
                                           ? icon::backgroundFromEdges(image, key, settings.tolerance)
                                           : icon::backgroundEverywhere(image, key, settings.tolerance);
    if (std::find(background.begin(), background.end(), false) == background.end()) return;
    if (settings.softEdges) icon::softenEdges(image, background, key);
    icon::clearMasked(image, background);
}

// Every size drawn, before keying, with the automatic key of each.
struct Drawing {
    std::vector<RgbaImage> images;
    std::vector<icon::KeyColour> topRight;
    bool sawTransparency = false;

    void add(const FittedSizes& sizes, std::size_t i) {
        topRight.emplace_back();
        images.push_back(sizes.finish(i, topRight.back()));
        sawTransparency = sawTransparency || sizes.sawTransparency();
    }
};

// An SVG drawn from the vector at each size, at the size the fit places it
// at, so that averaging changes nothing; each size is finished before the
// next is drawn, so only one size's sums are held at a time.
Status drawSvgSizes(ByteView pictureFile, const IconSettings& settings, Drawing& drawing) {
    auto document = imaging::SvgDocument::load(pictureFile);
    if (!document.ok()) return Status::failure(document.error);
    const imaging::SvgDocument& svg = *document.value;
    for (const int& size : settings.sizes) {
        // The shorter side fills the square when cropping, the longer when
        // padding; stretched, the document fills it exactly.
        const double longer = std::max(svg.width(), svg.height()), shorter = std::min(svg.width(), svg.height());
        const double scale = settings.fit == Fit::Crop ? size / shorter : settings.fit == Fit::Pad ? size / longer : 0;
        const auto side = [&](double length) { return std::max(1, static_cast<int>(std::lround(length * scale))); };
        const int width = scale > 0 ? side(svg.width()) : size, height = scale > 0 ? side(svg.height()) : size;
        FittedSizes drawn(std::span(&size, 1), settings.fit);
        if (Status rendered = svg.render(width, height, drawn); !rendered.ok()) return rendered;
        drawing.add(drawn, 0);
    }
    return {};
}

}  // namespace

Result<std::vector<RgbaImage>> drawSizes(ByteView pictureFile, const IconSettings& settings) {
    using Drawn = Result<std::vector<RgbaImage>>;
    if (settings.sizes.empty()) return Drawn::failure("no sizes to draw");
    // A vector is drawn at each size on its own; any other picture is
    // decoded once into every size.
    Drawing drawing;
    if (imaging::sniffFormat(pictureFile) == imaging::PictureFormat::Svg) {
        if (Status drawn = drawSvgSizes(pictureFile, settings, drawing); !drawn.ok()) return Drawn::failure(drawn.error);
    } else {
        FittedSizes sizes(settings.sizes, settings.fit);
        // libjpeg may scale down while decoding to no less than the largest size.
        const int largest = *std::max_element(settings.sizes.begin(), settings.sizes.end());
        if (Status decoded = imaging::decodePicture(pictureFile, sizes, largest, largest); !decoded.ok())
            return Drawn::failure(decoded.error);
        for (std::size_t i = 0; i < settings.sizes.size(); ++i) drawing.add(sizes, i);
    }

    const bool keyed = settings.keying == Keying::Colour || settings.keying == Keying::Automatic ||
                       settings.keying == Keying::Edges ||
                       (settings.keying == Keying::Default && !drawing.sawTransparency);
    Drawn out;
    for (std::size_t i = 0; i < settings.sizes.size(); ++i) {
        RgbaImage image = std::move(drawing.images[i]);
        if (keyed) applyKey(image, settings.keying == Keying::Colour ? settings.key : drawing.topRight[i], settings);
        out.value.push_back(std::move(image));
    }
    return out;
}

}  // namespace yz::convert
