#pragma once

// SVG pictures, drawn from the vector at exactly the size asked for: an icon
// of several sizes renders each from the vector drawing, never reduces one large
// rendering. The renderer is librsvg where the build has it; elsewhere (the
// Windows build) every SVG is refused with a message that says why.

#include <memory>
#include <string_view>

#include "imaging/picture.h"

namespace yz::imaging {

// Whether this build can draw SVG at all.
bool svgSupported();

// Why an SVG is refused by a build without a renderer.
inline constexpr const char* kNoSvgRenderer =
    "SVG pictures cannot be drawn by this build of yzicon, which was made without librsvg (as the Windows build "
    "is); convert the SVG to PNG first";

// An SVG whose elements outnumber this is refused before it is parsed: a
// hand-made or exported icon has a few thousand, and each costs the parser
// memory that the file's size alone does not bound.
inline constexpr std::size_t kMaxSvgElements = 10000;
// Each element a reference reaches (a <use>, a url(#id) of a fill, a
// pattern, a filter) is drawn again wherever it is referenced, so a few
// nested references multiply; the elements drawn in all, counting every
// reference as what it reaches and every filter applied as the work of
// thousands of elements, are bounded too.
inline constexpr std::size_t kMaxSvgDrawnElements = 20000;
// libxml2's own limit, checked before parsing.
inline constexpr int kMaxSvgNesting = 256;
// Drawn without a size asked for, the longer side is at most this.
inline constexpr int kMaxSvgSide = 1024;
// The style sheet every document is drawn with, ranked above its own: dashed
// strokes are drawn solid, since the work of dashing a path follows its
// length, which nothing can bound before it is drawn.
inline constexpr std::string_view kSvgUserStyle = "* { stroke-dasharray: none !important; }";

// Recognises an SVG document from its first bytes: an optional byte order
// mark, white space, XML declaration, comments and document type, then an
// <svg element.
bool looksLikeSvg(ByteView bytes);

// A compressed SVG (.svgz, known by its gzip header whatever its name)
// inflated to more than this is refused; its inflated size must also be in
// proportion to the file, as any picture's memory is.
inline constexpr std::size_t kMaxSvgInflated = std::size_t{128} << 20;

// The document as the parser and the budget read it: inflated when it is
// gzip-compressed, and in UTF-8 when it is UTF-16 (with or without a byte
// order mark, its declaration's encoding dropped). Anything else is handed
// on as it is.
Result<ByteBuffer> svgAsStored(ByteView file);

// Refuses what would cost out of proportion to the file before a parser
// sees it: too many elements, nesting too deep, references that loop or
// multiply past kMaxSvgDrawnElements, entities that expand to markup, an
// SVG image of its own as a data: URL (drawn, it would have none of these
// checks, nor the dashes drawn solid). It reads ids, references and class
// names as the parser will, character references and the document's own
// entities replaced; counts a style sheet's references once for every
// element its rule selects, and a marker once for every vertex it is drawn
// at. The file is as svgAsStored gives it.
Status svgWithinBudget(ByteView file);

// What one document's drawing may cost. No count of elements bounds the
// work of drawing them: a circle of huge radius is one element, and the
// curves cairo flattens for it follow the radius, so ten of them took
// seconds at the larger sizes. The drawing runs in a child process that
// stops when its processor time for the document (parsing and every size)
// passes kSvgDrawingSeconds, or when its memory passes kSvgDrawingBytes,
// and the document is refused with the reason. A hand-made or exported icon
// takes a few hundredths of a second for all the sizes of a macOS icon.
inline constexpr double kSvgDrawingSeconds = 1.5;
inline constexpr std::size_t kSvgDrawingBytes = std::size_t{256} << 20;
// What the child may take of the clock, however busy the machine: it is
// held to its processor time, so this is only the last word on a child
// that waits for something it will never get.
inline constexpr int kSvgDrawingWallSeconds = 60;

// One parsed SVG, to be drawn at any number of sizes. Only what the file
// holds is used: no file, no network, nothing a reference names outside the
// document (data: URLs are part of it). Parsing and drawing happen in a
// child process, held to the limits above; the document lives as long as
// this object does.
class SvgDocument {
public:
    ~SvgDocument();
    SvgDocument(const SvgDocument&) = delete;
    SvgDocument& operator=(const SvgDocument&) = delete;

    static Result<std::unique_ptr<SvgDocument>> load(ByteView file);

    // The document's own size in pixels, or its proportions where it states
    // none (a viewBox alone; a square when it has neither).
    double width() const { return width_; }
    double height() const { return height_; }

    // The whole document stretched to exactly width x height, delivered row
    // by row as straight RGBA.
    Status render(int width, int height, RowSink& sink) const;

private:
    struct Handle;
    explicit SvgDocument(std::unique_ptr<Handle> handle, double width, double height);
    std::unique_ptr<Handle> handle_;
    double width_ = 1, height_ = 1;
};

// The size a document is drawn at when none is asked for: its own, the
// longer side at most kMaxSvgSide, at least a pixel each way.
void svgOwnSize(double width, double height, int& targetWidth, int& targetHeight);

// The decoder entry point: drawn stretched to targetWidth x targetHeight,
// or at its own size (the longer side at most kMaxSvgSide) without a target.
Status decodeSvg(ByteView file, RowSink& sink, int targetWidth = 0, int targetHeight = 0);

}  // namespace yz::imaging
