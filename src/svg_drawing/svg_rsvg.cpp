// SVG drawn by librsvg into a cairo image surface.
//
// librsvg is given the bytes alone, with no base file or URL, so it resolves
// no reference outside the document: an href to a file, relative or
// absolute, or to the network fails to load and draws nothing, and
// XInclude finds nothing to include. Its XML parser runs with libxml2's
// default limits (the unlimited-size flag is not set): nesting deeper than
// 256 and entity expansion out of proportion to the file are parse errors.
//
// Dashed strokes are drawn solid (kSvgUserStyle). cairo lays out every dash
// of a path, also those far outside the picture, to find the stroke's
// extent: a 300-byte circle of huge radius dashed finely took a gigabyte and
// over a second, twenty of them a quarter of a minute, at any size drawn.
// A path's length cannot be told before it is drawn, so no budget can price
// dashes; a user style sheet outranks everything a document says, its
// important declarations and style attributes too.

#include <librsvg/rsvg.h>

#include <cmath>
#include <string>
#include <vector>

#include "imaging/svg.h"
#include "svg_drawing/svg_drawing.h"

namespace yz::imaging {

namespace {

std::string reasonOf(GError* error, const char* what) {
    std::string reason = std::string("svg: ") + what;
    if (error && error->message) reason += std::string(": ") + error->message;
    if (error) g_error_free(error);
    return reason;
}

bool usableSize(double width, double height) {
    return std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0 &&
           width / height <= kMaxDimension && height / width <= kMaxDimension;
}

}  // namespace

struct SvgDrawing::Handle {
    RsvgHandle* rsvg = nullptr;
    ~Handle() {
        if (rsvg) g_object_unref(rsvg);
    }
};

SvgDrawing::SvgDrawing(std::unique_ptr<Handle> handle, double width, double height)
    : handle_(std::move(handle)), width_(width), height_(height) {}
SvgDrawing::~SvgDrawing() = default;

Result<std::unique_ptr<SvgDrawing>> SvgDrawing::load(ByteView stored) {
    using Loaded = Result<std::unique_ptr<SvgDrawing>>;
    auto asStored = svgAsStored(stored);
    if (!asStored.ok()) return Loaded::failure(asStored.error);
    const ByteView file(asStored.value.data(), asStored.value.size());
    if (Status budget = svgWithinBudget(file); !budget.ok()) return Loaded::failure(budget.error);
    auto handle = std::make_unique<Handle>();
    GError* error = nullptr;
    handle->rsvg = rsvg_handle_new_from_data(file.data(), file.size(), &error);
    if (!handle->rsvg) return Loaded::failure(reasonOf(error, "cannot be read"));
    if (!rsvg_handle_set_stylesheet(handle->rsvg, reinterpret_cast<const guint8*>(kSvgUserStyle.data()),
                                    kSvgUserStyle.size(), &error))
        return Loaded::failure(reasonOf(error, "cannot be prepared for drawing"));

    double width = 0, height = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle->rsvg, &width, &height)) {
        // Sizes in percent, or none at all: the viewBox gives the proportions,
        // and without one the document is taken as square.
        gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
        RsvgLength lengthWidth{}, lengthHeight{};
        RsvgRectangle viewBox{};
        rsvg_handle_get_intrinsic_dimensions(handle->rsvg, &hasWidth, &lengthWidth, &hasHeight, &lengthHeight,
                                             &hasViewBox, &viewBox);
        width = hasViewBox ? viewBox.width : 1;
        height = hasViewBox ? viewBox.height : 1;
    }
    // Nothing to draw, or proportions no picture has.
    if (!usableSize(width, height))
        return Loaded::failure("svg: the document's size is empty or out of all proportion");
    return {std::unique_ptr<SvgDrawing>(new SvgDrawing(std::move(handle), width, height)), {}};
}

Status SvgDrawing::render(int width, int height, RowSink& sink) const {
    if (!dimensionsAcceptable(width, height)) return Status::failure("svg: cannot be drawn at that size");
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return Status::failure("svg: not enough memory to draw it");
    }
    cairo_t* cr = cairo_create(surface);
    // The document's own viewport, scaled to the target on each axis.
    cairo_scale(cr, width / width_, height / height_);
    const RsvgRectangle viewport{0, 0, width_, height_};
    GError* error = nullptr;
    const bool drawn = rsvg_handle_render_document(handle_->rsvg, cr, &viewport, &error);
    const bool failed = cairo_status(cr) != CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    Status status;
    if (!drawn) status = Status::failure(reasonOf(error, "cannot be drawn"));
    else if (failed) status = Status::failure("svg: cannot be drawn");
    if (status.ok()) {
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        std::vector<Rgba> row(static_cast<std::size_t>(width));
        sink.begin(width, height);
        for (int y = 0; y < height; ++y) {
            const auto* pixels = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
            for (int x = 0; x < width; ++x) {
                // Premultiplied ARGB in a native word, undone as cairo's
                // own PNG writer undoes it.
                const std::uint32_t p = pixels[x];
                const unsigned a = p >> 24;
                const auto straight = [a](unsigned c) {
                    return static_cast<std::uint8_t>(a == 0 ? 0 : (c * 255 + a / 2) / a);
                };
                row[x] = {straight((p >> 16) & 0xFF), straight((p >> 8) & 0xFF), straight(p & 0xFF),
                          static_cast<std::uint8_t>(a)};
            }
            sink.row(y, row);
        }
    }
    cairo_surface_destroy(surface);
    return status;
}

}  // namespace yz::imaging
