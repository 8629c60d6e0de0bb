#include "imaging/svg.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace yz::imaging {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// How far recognition looks: a document's prologue (declaration, comments,
// document type with its entities) is seldom longer.
constexpr std::size_t kProloguePeek = 64 * 1024;

}  // namespace

bool looksLikeSvg(ByteView bytes) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), std::min(bytes.size(), kProloguePeek));
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    for (;;) {
        while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
        std::string_view end;
        if (text.starts_with("<?")) {
            end = "?>";
        } else if (text.starts_with("<!--")) {
            end = "-->";
        } else if (text.starts_with("<!DOCTYPE")) {
            // An internal subset in brackets may hold '>' of its own.
            const std::size_t bracket = text.find('['), close = text.find('>');
            end = bracket < close ? "]>" : ">";
        } else {
            break;
        }
        const std::size_t at = text.find(end);
        if (at == std::string_view::npos) return false;
        text.remove_prefix(at + end.size());
    }
    for (const std::string_view open : {std::string_view("<svg"), std::string_view("<svg:svg")})
        if (text.starts_with(open) && text.size() > open.size()) {
            const char next = text[open.size()];
            if (isSpace(next) || next == '>' || next == '/') return true;
        }
    return false;
}

Status decodeSvg(ByteView file, RowSink& sink, int targetWidth, int targetHeight) {
    auto document = SvgDocument::load(file);
    if (!document.ok()) return Status::failure(document.error);
    const SvgDocument& svg = *document.value;
    if (targetWidth <= 0 || targetHeight <= 0) {
        // At its own size, as other pictures are decoded, but never huge:
        // a vector has no size it must be drawn at.
        const double longer = std::max(svg.width(), svg.height());
        const double scale = std::min(1.0, kMaxSvgSide / longer);
        targetWidth = std::max(1, static_cast<int>(std::lround(svg.width() * scale)));
        targetHeight = std::max(1, static_cast<int>(std::lround(svg.height() * scale)));
    }
    return svg.render(targetWidth, targetHeight, sink);
}

}  // namespace yz::imaging
