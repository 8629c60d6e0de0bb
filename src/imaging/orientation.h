#pragma once

// Turning a decoded picture upright on its way to a sink, as an Exif
// orientation (see exif.h) says.

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/decode_budget.h"
#include "imaging/picture.h"

namespace yz::imaging {

// True for the orientations 5 to 8, whose upright picture is as wide as the
// stored one is high.
bool orientationSwapsSides(int orientation);

// Hands the picture it is given on to `out` turned upright. Mirroring and the
// half turn (2 to 4) only reorder and reverse rows, which a sink takes in any
// order, so they pass straight through. The others make every upright row
// out of a stored column: the picture is held until its last row is in, then
// handed on, so this holds as much as the decoded picture (which a JPEG
// decoder scales down toward the target first) — unless `out` takes pieces
// (RowSink::takesPieces): then each stored row goes on at once as a column
// of the upright picture, and nothing is held. Orientations outside 2..8
// pass the picture on unchanged.
//
// What it holds is counted in holding(), for the decoder to reserve with its
// own buffers and hold against the file; a picture the system has no memory
// for is not held: nothing reaches `out` but begin(), and failed() says so.
class OrientingSink final : public RowSink {
public:
    OrientingSink(RowSink& out, int orientation);

    void begin(int width, int height) override;
    void row(int y, std::span<const Rgba> pixels) override;
    Holding holding(int width, int height) const override;
    bool stopped() const override { return out_.stopped(); }

    bool failed() const { return failed_; }

private:
    struct MemoryFree {
        void operator()(void* p) const;
    };
    void handOn();

    RowSink& out_;
    int orientation_;
    int width_ = 0, height_ = 0;
    int rowsIn_ = 0;
    bool failed_ = false;
    bool columns_ = false;  // a quarter turn handed on a column at a time
    std::vector<Rgba> line_;
    std::unique_ptr<Rgba, MemoryFree> held_;  // orientations 5 to 8 only
};

}  // namespace yz::imaging
