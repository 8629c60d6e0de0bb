// SVG where the build has no renderer: every SVG is refused with the reason.

#include "imaging/svg.h"

#include <utility>

namespace yz::imaging {

struct SvgDocument::Handle {};

bool svgSupported() { return false; }

SvgDocument::SvgDocument(std::unique_ptr<Handle> handle, double width, double height)
    : handle_(std::move(handle)), width_(width), height_(height) {}
SvgDocument::~SvgDocument() = default;

Result<std::unique_ptr<SvgDocument>> SvgDocument::load(ByteView) {
    return Result<std::unique_ptr<SvgDocument>>::failure(kNoSvgRenderer);
}

Status SvgDocument::render(int, int, RowSink&) const { return Status::failure(kNoSvgRenderer); }

}  // namespace yz::imaging
