#pragma once

// librsvg's drawing of an SVG inside the calling process, with nothing
// between it and the document but the budget. The program and the converter
// never call it themselves: they draw through SvgDocument, which runs it in
// a child process held to a time and memory limit. Fuzzing calls it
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
