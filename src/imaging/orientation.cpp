#include "imaging/orientation.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace yz::imaging {

bool orientationSwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

OrientingSink::OrientingSink(RowSink& out, int orientation)
    : out_(out), orientation_(orientation >= 2 && orientation <= 8 ? orientation : 1) {}

RowSink::Holding OrientingSink::holding(int width, int height) const {
    if (!orientationSwapsSides(orientation_)) return out_.holding(width, height);
    Holding after = out_.holding(height, width);
    if (!out_.takesPieces()) after.picture += std::uint64_t(width) * std::uint64_t(height) * sizeof(Rgba);
    return after;
}

void OrientingSink::begin(int width, int height) {
    width_ = width;
    height_ = height;
    rowsIn_ = 0;
    columns_ = false;
    // Decoders never announce a size past the limits; should one, nothing
    // is allocated for it and the picture passes on as it comes.
    if (!dimensionsAcceptable(width, height)) orientation_ = 1;
    if (orientationSwapsSides(orientation_) && out_.takesPieces()) {
        // Every stored row is an upright column, which goes straight on.
        columns_ = true;
        if (orientation_ == 7 || orientation_ == 8) line_.resize(static_cast<std::size_t>(width));
        out_.begin(height, width);
    } else if (orientationSwapsSides(orientation_)) {
        // The decoder has reserved this (holding()); a picture it could not
        // pay for never gets this far.
        const std::uint64_t bytes = std::uint64_t(width) * std::uint64_t(height) * sizeof(Rgba);
        if (bytes <= kDecodeMemoryBudget) held_.reset(static_cast<Rgba*>(std::malloc(bytes)));
        failed_ = !held_;
        if (!failed_) line_.resize(static_cast<std::size_t>(height));
        out_.begin(height, width);
    } else {
        if (orientation_ != 1) line_.resize(static_cast<std::size_t>(width));
        out_.begin(width, height);
    }
}

void OrientingSink::row(int y, std::span<const Rgba> pixels) {
    // Decoders keep the row contract; anything else is passed on for the
    // sink behind to judge, never written out of bounds here.
    if (y < 0 || y >= height_ || pixels.size() != static_cast<std::size_t>(width_)) {
        out_.row(y, pixels);
        return;
    }
    switch (orientation_) {
        case 1: out_.row(y, pixels); return;
        case 2:
            std::reverse_copy(pixels.begin(), pixels.end(), line_.begin());
            out_.row(y, line_);
            return;
        case 3:
            std::reverse_copy(pixels.begin(), pixels.end(), line_.begin());
            out_.row(height_ - 1 - y, line_);
            return;
        case 4: out_.row(height_ - 1 - y, pixels); return;
    }
    if (columns_) {
        // Stored row y is upright column X (h-1-y for 6 and 7, y for 5 and
        // 8), read top-down for 5 and 6, bottom-up for 7 and 8.
        const int X = orientation_ == 6 || orientation_ == 7 ? height_ - 1 - y : y;
        if (orientation_ == 5 || orientation_ == 6) {
            out_.column(X, pixels);
        } else {
            std::reverse_copy(pixels.begin(), pixels.end(), line_.begin());
            out_.column(X, line_);
        }
        return;
    }
    if (failed_) return;
    std::copy(pixels.begin(), pixels.end(), held_.get() + static_cast<std::ptrdiff_t>(y) * width_);
    if (++rowsIn_ == height_) handOn();
}

// Upright row Y of the picture turned by 5 to 8 is stored column x, read
// top-down (5, 8) or bottom-up (6, 7): the inverse of
//   5 (transpose)   X = y,       Y = x
//   6 (clockwise)   X = h-1-y,   Y = x
//   7 (transverse)  X = h-1-y,   Y = w-1-x
//   8 (anticlockw.) X = y,       Y = w-1-x
void OrientingSink::handOn() {
    const bool columnsFromRight = orientation_ == 7 || orientation_ == 8;
    const bool bottomUp = orientation_ == 6 || orientation_ == 7;
    for (int Y = 0; Y < width_; ++Y) {
        const int x = columnsFromRight ? width_ - 1 - Y : Y;
        for (int X = 0; X < height_; ++X) {
            const int y = bottomUp ? height_ - 1 - X : X;
            line_[static_cast<std::size_t>(X)] = held_.get()[static_cast<std::size_t>(y) * width_ + x];
        }
        out_.row(Y, line_);
    }
    held_.reset();
}

void OrientingSink::MemoryFree::operator()(void* p) const { std::free(p); }

}  // namespace yz::imaging
