#pragma once

// librsvg's drawing of an SVG inside the calling process, with nothing
// between it and the document but the budget. Only the drawing child
// (yzicon-draw-svg, child_main_posix.cpp) links it: the program and the converter
// draw through SvgDocument, which runs that child held to a time and memory
// limit, and never load librsvg themselves. Fuzzing and the tests call it
// directly, to see inside it.

#include <memory>

#include "imaging/picture.h"

namespace yz::imaging {

class SvgDrawing {
public:
    ~SvgDrawing();
    SvgDrawing(const SvgDrawing&) = delete;
    SvgDrawing& operator=(const SvgDrawing&) = delete;

    static Result<std::unique_ptr<SvgDrawing>> load(ByteView file);

    double width() const { return width_; }
    double height() const { return height_; }

    // As SvgDocument::render; rows are delivered only once the whole
    // drawing has succeeded.
    Status render(int width, int height, RowSink& sink) const;

private:
    struct Handle;
    explicit SvgDrawing(std::unique_ptr<Handle> handle, double width, double height);
    std::unique_ptr<Handle> handle_;
    double width_ = 1, height_ = 1;
};

}  // namespace yz::imaging
