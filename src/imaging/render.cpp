#include "imaging/render.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "imaging/zeroed_memory.h"

#include "imaging/decoders.h"

namespace yz::imaging {

namespace {

// Whether `count` pixels from `first`, `step` apart, lie within a row of
// `width`.
bool piecesFit(int first, int step, std::size_t count, int width) {
    if (first < 0 || step <= 0 || count == 0) return count == 0 && first >= 0 && step > 0;
    return static_cast<std::uint64_t>(first) + static_cast<std::uint64_t>(step) * (count - 1) <
           static_cast<std::uint64_t>(width);
}

// Which target cells one source index overlaps along one axis, and by how
// much. Lengths are measured in units of 1/(source length * target length)
// of the whole axis, so every overlap is an exact integer: source pixel s
// spans [s*T, (s+1)*T) and target cell t spans [t*S, (t+1)*S). A target
// cell's weights then always add up to S.
class AxisMap {
public:
    AxisMap(int source, int target) : first_(static_cast<std::size_t>(source) + 1) {
        const std::uint64_t S = static_cast<std::uint64_t>(source);
        const std::uint64_t T = static_cast<std::uint64_t>(target);
        for (std::uint64_t s = 0; s < S; ++s) {
            first_[s] = static_cast<std::uint32_t>(cells_.size());
            const std::uint64_t lo = s * T, hi = (s + 1) * T;
            for (std::uint64_t t = lo / S; t < T && t * S < hi; ++t) {
                const std::uint64_t overlap = std::min(hi, (t + 1) * S) - std::max(lo, t * S);
                cells_.push_back({static_cast<std::uint32_t>(t), static_cast<std::uint32_t>(overlap)});
            }
        }
        first_[S] = static_cast<std::uint32_t>(cells_.size());
    }

    struct Cell {
        std::uint32_t target;
        std::uint32_t weight;
    };
    std::span<const Cell> cellsOf(int s) const {
        return std::span<const Cell>(cells_).subspan(first_[s], first_[s + 1] - first_[s]);
    }

private:
    std::vector<std::uint32_t> first_;
    std::vector<Cell> cells_;
};

// AxisMap's overlaps of source index s, worked out on the spot, for the
// pieces that come a few pixels at a time.
template <class Add>
void forEachOverlap(std::uint64_t s, std::uint64_t source, std::uint64_t target, Add add) {
    const std::uint64_t lo = s * target, hi = (s + 1) * target;
    for (std::uint64_t t = lo / source; t < target && t * source < hi; ++t)
        add(static_cast<std::uint32_t>(t),
            static_cast<std::uint32_t>(std::min(hi, (t + 1) * source) - std::max(lo, t * source)));
}

// Accumulates rows, in any order, into a fixed-size target. Sums are exact
// integers; each target pixel is rounded once at the end, so the result does
// not depend on the order the rows arrived in.
class AreaResampler final : public RowSink {
public:
    AreaResampler(int width, int height, Rgb background, std::stop_token stop = {})
        : width_(width), height_(height), background_(background), stop_(std::move(stop)) {}

    bool stopped() const override { return stop_.stop_requested(); }

    // The sums are made only for a picture that is there: an empty picture
    // box, drawn as the program starts, needs none.
    void begin(int width, int height) override {
        if (!dimensionsAcceptable(width, height)) return;
        sourceWidth_ = width;
        sourceHeight_ = height;
        columns_.emplace(width, width_);
        rows_.emplace(height, height_);
        sums_.assign(static_cast<std::size_t>(width_) * height_ * 3, 0);
        rowSums_.assign(static_cast<std::size_t>(width_) * 3, 0);
    }

    void row(int y, std::span<const Rgba> pixels) override {
        if (!columns_ || pixels.size() != static_cast<std::size_t>(sourceWidth_)) return;
        partialRow(y, 0, 1, pixels);
    }

    bool takesPieces() const override { return true; }

    void partialRow(int y, int first, int step, std::span<const Rgba> pixels) override {
        if (!columns_ || y < 0 || y >= sourceHeight_ || !piecesFit(first, step, pixels.size(), sourceWidth_)) return;
        std::fill(rowSums_.begin(), rowSums_.end(), 0);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            const Composited c = composite(pixels[i]);
            for (const auto& cell : columns_->cellsOf(first + static_cast<int>(i) * step)) {
                std::uint64_t* sum = &rowSums_[cell.target * 3];
                sum[0] += c.r * cell.weight;
                sum[1] += c.g * cell.weight;
                sum[2] += c.b * cell.weight;
            }
        }
        for (const auto& cell : rows_->cellsOf(y)) {
            std::uint64_t* out = &sums_[static_cast<std::size_t>(cell.target) * width_ * 3];
            for (std::size_t i = 0; i < rowSums_.size(); ++i) out[i] += rowSums_[i] * cell.weight;
        }
    }

    // The same with the axes swapped: down the column first, then across.
    void column(int x, std::span<const Rgba> pixels) override {
        if (!columns_ || x < 0 || x >= sourceWidth_ || pixels.size() != static_cast<std::size_t>(sourceHeight_))
            return;
        columnSums_.assign(static_cast<std::size_t>(height_) * 3, 0);
        for (int y = 0; y < sourceHeight_; ++y) {
            const Composited c = composite(pixels[static_cast<std::size_t>(y)]);
            for (const auto& cell : rows_->cellsOf(y)) {
                std::uint64_t* sum = &columnSums_[cell.target * 3];
                sum[0] += c.r * cell.weight;
                sum[1] += c.g * cell.weight;
                sum[2] += c.b * cell.weight;
            }
        }
        for (const auto& cell : columns_->cellsOf(x)) {
            for (int t = 0; t < height_; ++t) {
                std::uint64_t* out = &sums_[(static_cast<std::size_t>(t) * width_ + cell.target) * 3];
                for (int k = 0; k < 3; ++k) out[k] += columnSums_[static_cast<std::size_t>(t) * 3 + k] * cell.weight;
            }
        }
    }

    RgbImage finish() const {
        RgbImage image(width_, height_, background_);
        if (!columns_) return image;
        const std::uint64_t total = 255ull * static_cast<std::uint64_t>(sourceWidth_) * sourceHeight_;
        for (std::size_t i = 0; i < sums_.size(); ++i)
            image.rgb[i] = static_cast<std::uint8_t>((sums_[i] + total / 2) / total);
        return image;
    }

private:
    // Composited over the background, kept scaled by 255 so that no
    // rounding happens before the final division.
    struct Composited {
        std::uint64_t r, g, b;
    };
    Composited composite(Rgba p) const {
        const std::uint64_t a = p.a, rest = 255 - p.a;
        return {p.r * a + background_.r * rest, p.g * a + background_.g * rest, p.b * a + background_.b * rest};
    }

    int width_, height_;
    Rgb background_;
    std::stop_token stop_;
    int sourceWidth_ = 0, sourceHeight_ = 0;
    std::optional<AxisMap> columns_, rows_;
    std::vector<std::uint64_t> sums_;
    std::vector<std::uint64_t> rowSums_, columnSums_;
};

}  // namespace

namespace {

// The source pixels one target column covers when the target is no wider
// than the source, in AxisMap's units: the first and the last in part, any
// between them whole, each of those weighing the target's width.
struct ColumnSpan {
    std::uint32_t first, last;
    std::uint32_t firstWeight, lastWeight;
};

std::vector<ColumnSpan> columnSpans(int source, int target) {
    const std::uint64_t S = static_cast<std::uint64_t>(source), T = static_cast<std::uint64_t>(target);
    std::vector<ColumnSpan> spans;
    for (std::uint64_t t = 0; t < T; ++t) {
        const std::uint64_t lo = t * S, hi = (t + 1) * S;
        const std::uint64_t first = lo / T, last = (hi - 1) / T;
        const std::uint64_t firstEnd = std::min(hi, (first + 1) * T);
        spans.push_back({static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last),
                         static_cast<std::uint32_t>(firstEnd - lo),
                         static_cast<std::uint32_t>(last > first ? hi - last * T : 0)});
    }
    return spans;
}

}  // namespace

struct AlphaAreaAverage::Target {
    TargetSize size;
    bool ready = false;  // a picture arrived and the target is not empty
    // Columns are mapped cell by cell only for a target wider than the
    // source; a narrower one goes by spans, which take far less memory.
    std::optional<AxisMap> columns, rows;
    std::vector<ColumnSpan> spans;  // only when the target is no wider than the source
    std::uint64_t* sums = nullptr;  // alpha-weighted r, g, b and alpha, per pixel
    // The same for the row being added. A row's weights for one target
    // pixel add up to the source width, so a sum is at most 255 * 255 *
    // kMaxDimension, which fits 32 bits.
    std::vector<std::uint32_t> rowSums;
    std::vector<std::uint32_t> columnSums;  // the same down a column
};

AlphaAreaAverage::SumsMemory::SumsMemory(std::size_t count) {
    const ZeroedMemory memory = takeZeroedMemory(count * sizeof(std::uint64_t));
    if (memory.base == nullptr) throw std::bad_alloc();
    data_ = static_cast<std::uint64_t*>(memory.base);
    mapping_ = memory.mapping;
    length_ = memory.length;
}

AlphaAreaAverage::SumsMemory::~SumsMemory() { giveZeroedMemoryBack({data_, mapping_, length_}); }

AlphaAreaAverage::AlphaAreaAverage(std::vector<TargetSize> targets) {
    std::size_t count = 0;
    for (const TargetSize size : targets) {
        Target& t = targets_.emplace_back();
        t.size = {std::max(size.width, 0), std::max(size.height, 0)};
        count += static_cast<std::size_t>(t.size.width) * t.size.height * 4;
        t.rowSums.assign(static_cast<std::size_t>(t.size.width) * 4, 0);
    }
    // Fresh memory is zero, which the sums start from.
    sums_ = std::make_unique<SumsMemory>(count);
    std::uint64_t* next = sums_->data();
    for (Target& t : targets_) {
        t.sums = next;
        next += static_cast<std::size_t>(t.size.width) * t.size.height * 4;
    }
}

AlphaAreaAverage::~AlphaAreaAverage() = default;

void AlphaAreaAverage::begin(int width, int height) {
    if (!dimensionsAcceptable(width, height)) return;
    sourceWidth_ = width;
    sourceHeight_ = height;
    lastRowSummed_ = false;
    premultiplied_.assign(static_cast<std::size_t>(width) * 4, 0);
    prefix_.assign((static_cast<std::size_t>(width) + 1) * 4, 0);
    for (Target& t : targets_) {
        if (t.size.width <= 0 || t.size.height <= 0) continue;
        t.ready = true;
        t.rows.emplace(height, t.size.height);
        if (t.size.width <= width) t.spans = columnSpans(width, t.size.width);
        else t.columns.emplace(width, t.size.width);
    }
}

std::uint64_t AlphaAreaAverage::bytesFor(std::span<const TargetSize> targets, int width, int height) {
    // An AxisMap holds an index per source pixel and a cell per overlap,
    // at most source + target of them.
    const auto axisMap = [](std::uint64_t source, std::uint64_t target) { return 4 * (source + 1) + 8 * (source + target); };
    // The premultiplied row, or column, the row's running sums and the last
    // row given.
    std::uint64_t bytes = 16 * std::uint64_t(std::max({width, height, 0})) + 20 * (std::uint64_t(std::max(width, 0)) + 1);
    for (const TargetSize size : targets) {
        if (size.width <= 0 || size.height <= 0) continue;
        const std::uint64_t w = std::uint64_t(size.width), h = std::uint64_t(size.height);
        bytes += 32 * w * h + 16 * (w + h) + axisMap(std::uint64_t(height), h);
        bytes += w <= std::uint64_t(width) ? sizeof(ColumnSpan) * w : axisMap(std::uint64_t(width), w);
    }
    return bytes;
}

void AlphaAreaAverage::premultiply(std::span<const Rgba> pixels) {
    std::uint32_t* pre = premultiplied_.data();
    for (std::size_t x = 0; x < pixels.size(); ++x) {
        const Rgba p = pixels[x];
        pre[4 * x] = std::uint32_t{p.r} * p.a;
        pre[4 * x + 1] = std::uint32_t{p.g} * p.a;
        pre[4 * x + 2] = std::uint32_t{p.b} * p.a;
        pre[4 * x + 3] = p.a;
        sawTransparency_ = sawTransparency_ || p.a != 255;
    }
}

// The pixels not given weigh nothing: left at zero, colour and alpha, they
// add nothing to any sum, so the part of a row goes the way of a whole one.
void AlphaAreaAverage::partialRow(int y, int first, int step, std::span<const Rgba> pixels) {
    if (sourceWidth_ == 0 || y < 0 || y >= sourceHeight_ || !piecesFit(first, step, pixels.size(), sourceWidth_))
        return;
    lastRowSummed_ = false;
    std::fill_n(premultiplied_.begin(), static_cast<std::size_t>(sourceWidth_) * 4, 0u);
    std::uint32_t* pre = premultiplied_.data();
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const Rgba p = pixels[i];
        std::uint32_t* out = pre + 4 * (static_cast<std::size_t>(first) + i * static_cast<std::size_t>(step));
        out[0] = std::uint32_t{p.r} * p.a;
        out[1] = std::uint32_t{p.g} * p.a;
        out[2] = std::uint32_t{p.b} * p.a;
        out[3] = p.a;
        sawTransparency_ = sawTransparency_ || p.a != 255;
    }
    addRow(y, first, step);
}

// As a row, with the axes swapped: down the column into one sum per target
// row, then across into the target columns the source column covers.
void AlphaAreaAverage::column(int x, std::span<const Rgba> pixels) {
    if (sourceWidth_ == 0 || x < 0 || x >= sourceWidth_ || pixels.size() != static_cast<std::size_t>(sourceHeight_))
        return;
    lastRowSummed_ = false;
    if (premultiplied_.size() < pixels.size() * 4) premultiplied_.resize(pixels.size() * 4);
    premultiply(pixels);
    const std::uint32_t* pre = premultiplied_.data();
    for (Target& t : targets_) {
        if (!t.ready) continue;
        t.columnSums.assign(static_cast<std::size_t>(t.size.height) * 4, 0);
        for (int y = 0; y < sourceHeight_; ++y) {
            const std::uint32_t* p = pre + 4 * static_cast<std::size_t>(y);
            for (const auto& cell : t.rows->cellsOf(y)) {
                std::uint32_t* sum = &t.columnSums[cell.target * 4];
                for (int k = 0; k < 4; ++k) sum[k] += p[k] * cell.weight;
            }
        }
        forEachOverlap(static_cast<std::uint64_t>(x), static_cast<std::uint64_t>(sourceWidth_),
                       static_cast<std::uint64_t>(t.size.width), [&](std::uint32_t target, std::uint32_t weight) {
                           for (int r = 0; r < t.size.height; ++r) {
                               std::uint64_t* out = &t.sums[(static_cast<std::size_t>(r) * t.size.width + target) * 4];
                               const std::uint32_t* sum = &t.columnSums[static_cast<std::size_t>(r) * 4];
                               for (int k = 0; k < 4; ++k) out[k] += std::uint64_t{sum[k]} * weight;
                           }
                       });
    }
}

void AlphaAreaAverage::row(int y, std::span<const Rgba> pixels) {
    if (sourceWidth_ == 0 || y < 0 || y >= sourceHeight_ || pixels.size() != static_cast<std::size_t>(sourceWidth_))
        return;
    const std::size_t bytes = pixels.size() * sizeof(Rgba);
    if (lastRowSummed_ && std::memcmp(lastRow_.data(), pixels.data(), bytes) == 0) {
        for (Target& t : targets_)
            if (t.ready) addRowSums(t, y);
        return;
    }
    // Weighted by alpha once, for every target.
    premultiply(pixels);
    addRow(y, 0, 1);
    lastRow_.assign(pixels.begin(), pixels.end());
    lastRowSummed_ = true;
}

void AlphaAreaAverage::addRow(int y, int first, int step) {
    const std::uint32_t* pre = premultiplied_.data();
    const auto from = static_cast<std::uint32_t>(first), every = static_cast<std::uint32_t>(step);
    // The first pixel given at or after x.
    const auto givenFrom = [&](std::uint32_t x) { return x <= from ? from : from + (x - from + every - 1) / every * every; };
    // A whole row is summed once from its left end, so that a target pixel's
    // whole source pixels are one difference, whatever the number of
    // targets. A row's sum fits 32 bits, as a target pixel's does.
    const bool wholeRow = first == 0 && step == 1;
    bool prefixed = false;
    for (Target& t : targets_) {
        if (!t.ready) continue;
        if (!t.spans.empty() && wholeRow) {
            if (!prefixed) {
                std::uint32_t* sum = prefix_.data();
                sum[0] = sum[1] = sum[2] = sum[3] = 0;
                for (int x = 0; x < sourceWidth_; ++x, sum += 4)
                    for (int k = 0; k < 4; ++k) sum[4 + k] = sum[k] + pre[4 * x + k];
                prefixed = true;
            }
            const std::uint32_t* p = prefix_.data();
            const auto weight = static_cast<std::uint32_t>(t.size.width);
            for (std::size_t c = 0; c < t.spans.size(); ++c) {
                const ColumnSpan span = t.spans[c];
                std::uint32_t* sum = &t.rowSums[c * 4];
                const bool between = span.last > span.first + 1;
                for (int k = 0; k < 4; ++k) {
                    const std::uint32_t whole = between ? p[4 * span.last + k] - p[4 * (span.first + 1) + k] : 0;
                    sum[k] = pre[4 * span.first + k] * span.firstWeight + pre[4 * span.last + k] * span.lastWeight +
                             whole * weight;
                }
            }
        } else if (!t.spans.empty()) {
            // Reducing: whole source pixels are added first and weighed once,
            // which is most of the work done with additions alone.
            const auto weight = static_cast<std::uint32_t>(t.size.width);
            for (std::size_t c = 0; c < t.spans.size(); ++c) {
                const ColumnSpan span = t.spans[c];
                std::uint32_t whole[4] = {0, 0, 0, 0};
                for (std::uint32_t x = givenFrom(span.first + 1); x < span.last; x += every)
                    for (int k = 0; k < 4; ++k) whole[k] += pre[4 * x + k];
                std::uint32_t* sum = &t.rowSums[c * 4];
                for (int k = 0; k < 4; ++k)
                    sum[k] = pre[4 * span.first + k] * span.firstWeight + pre[4 * span.last + k] * span.lastWeight +
                             whole[k] * weight;
            }
        } else {
            std::fill(t.rowSums.begin(), t.rowSums.end(), 0);
            for (int x = first; x < sourceWidth_; x += step) {
                const std::uint32_t* p = pre + 4 * x;
                for (const auto& cell : t.columns->cellsOf(x)) {
                    std::uint32_t* sum = &t.rowSums[cell.target * 4];
                    sum[0] += p[0] * cell.weight;
                    sum[1] += p[1] * cell.weight;
                    sum[2] += p[2] * cell.weight;
                    sum[3] += p[3] * cell.weight;
                }
            }
        }
        addRowSums(t, y);
    }
}

void AlphaAreaAverage::addRowSums(Target& t, int y) {
    for (const auto& cell : t.rows->cellsOf(y)) {
        std::uint64_t* out = &t.sums[static_cast<std::size_t>(cell.target) * t.size.width * 4];
        for (std::size_t i = 0; i < t.rowSums.size(); ++i) out[i] += std::uint64_t{t.rowSums[i]} * cell.weight;
    }
}

RgbaImage AlphaAreaAverage::finish(std::size_t i) const {
    const Target& t = targets_.at(i);
    RgbaImage image{std::max(t.size.width, 0), std::max(t.size.height, 0), {}};
    image.rgba.assign(static_cast<std::size_t>(image.width) * image.height * 4, 0);
    if (!t.ready) return image;
    // Each target pixel's weights add up to the source's area.
    const std::uint64_t area = static_cast<std::uint64_t>(sourceWidth_) * sourceHeight_;
    for (std::size_t k = 0; k < image.rgba.size(); k += 4) {
        const std::uint64_t alpha = t.sums[k + 3];
        const auto a = static_cast<std::uint8_t>((alpha + area / 2) / area);
        if (a == 0) continue;
        for (int c = 0; c < 3; ++c) image.rgba[k + c] = static_cast<std::uint8_t>((t.sums[k + c] + alpha / 2) / alpha);
        image.rgba[k + 3] = a;
    }
    return image;
}

Rendering renderPicture(ByteView file, int width, int height, Rgb background, std::stop_token stop) {
    if (width <= 0 || height <= 0) return Rendering::failure("empty target");
    AreaResampler resampler(width, height, background, std::move(stop));
    Status decoded = decodePicture(file, resampler, width, height);
    if (!decoded.ok()) return Rendering::failure(std::move(decoded.error), RgbImage(width, height, background));
    return {resampler.finish(), {}};
}

RgbImage resampleImage(const RgbImage& source, int width, int height) {
    // Every pixel is opaque, so the background never shows.
    AreaResampler resampler(width, height, Rgb{0, 0, 0});
    resampler.begin(source.width, source.height);
    std::vector<Rgba> line(static_cast<std::size_t>(source.width));
    for (int y = 0; y < source.height; ++y) {
        for (int x = 0; x < source.width; ++x) {
            const Rgb p = source.pixel(x, y);
            line[x] = {p.r, p.g, p.b, 255};
        }
        resampler.row(y, line);
    }
    return resampler.finish();
}

}  // namespace yz::imaging
