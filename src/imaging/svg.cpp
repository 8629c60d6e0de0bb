#include "imaging/svg.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace yz::imaging {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// How far recognition looks: a document's prologue (declaration, comments,
// document type with its entities) is seldom longer.
constexpr std::size_t kProloguePeek = 64 * 1024;

// An element of the document as the budget sees it: where it sits, its id
// and the ids it references.
struct Node {
    std::size_t parent = 0;
    std::vector<std::string_view> references;
    std::vector<std::size_t> children;
    std::size_t filtered = 0;  // filters applied to it
};

// A filter is worked out over every pixel of its region at each size drawn:
// one costs as much time as this many plain elements (a Gaussian blur over
// the whole of a 1024x1024 rendering takes about 50 ms).
constexpr std::size_t kFilterCost = 4000;

// The ids in references "#id" and "url(#id)" found in text, and the filters.
void collectReferences(std::string_view text, Node& into) {
    for (std::size_t at = text.find('#'); at != std::string_view::npos; at = text.find('#', at + 1)) {
        const bool inUrl = at >= 4 && text.substr(at - 4, 4) == "url(";
        if (inUrl && text.substr(0, at).substr(at > 16 ? at - 16 : 0).find("filter") != std::string_view::npos)
            ++into.filtered;
        const bool inHref = at >= 1 && (text[at - 1] == '"' || text[at - 1] == '\'');
        if (!inUrl && !inHref) continue;
        std::size_t end = at + 1;
        while (end < text.size() && text[end] != '"' && text[end] != '\'' && text[end] != ')' && !isSpace(text[end]))
            ++end;
        if (end > at + 1) into.references.push_back(text.substr(at + 1, end - at - 1));
    }
}

// The value of attribute name in a start tag, or empty.
std::string_view attribute(std::string_view tag, std::string_view name) {
    for (std::size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
        if (at == 0 || !isSpace(tag[at - 1])) continue;
        std::size_t i = at + name.size();
        while (i < tag.size() && isSpace(tag[i])) ++i;
        if (i >= tag.size() || tag[i] != '=') continue;
        ++i;
        while (i < tag.size() && isSpace(tag[i])) ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
        const std::size_t close = tag.find(tag[i], i + 1);
        if (close == std::string_view::npos) return {};
        return tag.substr(i + 1, close - i - 1);
    }
    return {};
}

}  // namespace

Status svgWithinBudget(ByteView file) {
    const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
    std::vector<Node> nodes(1);  // 0 is the document itself
    std::map<std::string_view, std::size_t> ids;
    std::vector<std::size_t> open{0};
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at)) {
        const std::string_view rest = text.substr(at);
        std::string_view close = ">";
        if (rest.starts_with("<!--")) close = "-->";
        else if (rest.starts_with("<![CDATA[")) close = "]]>";
        else if (rest.starts_with("<?")) close = "?>";
        else if (rest.starts_with("<!DOCTYPE")) close = rest.find('[') < rest.find('>') ? "]>" : ">";
        // Up to the closing '>' outside quotes.
        std::size_t end = std::string_view::npos;
        if (close == ">") {
            char quote = 0;
            for (std::size_t i = 1; i < rest.size() && end == std::string_view::npos; ++i) {
                if (quote) quote = rest[i] == quote ? 0 : quote;
                else if (rest[i] == '"' || rest[i] == '\'') quote = rest[i];
                else if (rest[i] == '>') end = i + 1;
            }
        } else if (const std::size_t found = rest.find(close, 2); found != std::string_view::npos) {
            end = found + close.size();
        }
        if (end == std::string_view::npos) break;  // cut short: the parser says so
        const std::string_view tag = rest.substr(0, end);
        at += end;
        if (close == "]]>") {
            collectReferences(tag, nodes[open.back()]);  // a style sheet's url(#id)
            continue;
        }
        if (close == "]>") {
            // Entities whose text is markup would add elements this count
            // never sees.
            for (std::size_t e = tag.find("<!ENTITY"); e != std::string_view::npos; e = tag.find("<!ENTITY", e + 1)) {
                const std::size_t entityEnd = tag.find('>', e + 8);
                const std::string_view entity = tag.substr(e, entityEnd == std::string_view::npos ? tag.size() - e : entityEnd - e);
                if (entity.find('<', 1) != std::string_view::npos || entity.find('&') != std::string_view::npos)
                    return Status::failure("svg: an entity holds markup or other entities");
            }
            continue;
        }
        if (close != ">" || tag.size() < 3) continue;
        if (tag[1] == '/') {
            if (open.size() > 1) open.pop_back();
            // Text before the end of this element (a <style>) may reference too.
            continue;
        }
        if (tag[1] == '!') continue;
        if (nodes.size() > kMaxSvgElements)
            return Status::failure("svg: more than " + std::to_string(kMaxSvgElements) + " elements");
        Node node;
        node.parent = open.back();
        collectReferences(tag, node);
        nodes.push_back(std::move(node));
        const std::size_t index = nodes.size() - 1;
        nodes[open.back()].children.push_back(index);
        if (const std::string_view id = attribute(tag, "id"); !id.empty()) ids.emplace(id, index);
        if (!tag.ends_with("/>")) {
            open.push_back(index);
            if (static_cast<int>(open.size()) - 1 > kMaxSvgNesting)
                return Status::failure("svg: elements nested more than " + std::to_string(kMaxSvgNesting) + " deep");
        }
        // The text up to the next tag belongs to the element that is open.
        const std::size_t next = text.find('<', at);
        collectReferences(text.substr(at, next == std::string_view::npos ? text.size() - at : next - at),
                          nodes[open.back()]);
    }

    // What drawing each element costs, counting each reference as the
    // element it reaches; a loop is refused (librsvg would refuse to draw it
    // only after following it).
    enum class State : std::uint8_t { New, Counting, Counted };
    std::vector<State> state(nodes.size(), State::New);
    std::vector<std::size_t> cost(nodes.size(), 0);
    bool loops = false;
    const auto count = [&](const auto& self, std::size_t n) -> std::size_t {
        if (state[n] == State::Counted) return cost[n];
        if (state[n] == State::Counting) {
            loops = true;
            return kMaxSvgDrawnElements + 1;
        }
        state[n] = State::Counting;
        std::size_t total = 1 + std::min(nodes[n].filtered, kMaxSvgDrawnElements) * kFilterCost;
        for (const std::size_t child : nodes[n].children)
            total = std::min(total + self(self, child), kMaxSvgDrawnElements + 1);
        for (const std::string_view reference : nodes[n].references)
            if (const auto target = ids.find(reference); target != ids.end())
                total = std::min(total + self(self, target->second), kMaxSvgDrawnElements + 1);
        state[n] = State::Counted;
        return cost[n] = total;
    };
    const std::size_t drawn = count(count, 0);
    if (loops) return Status::failure("svg: references that loop");
    if (drawn > kMaxSvgDrawnElements)
        return Status::failure("svg: drawing it would cost more than " + std::to_string(kMaxSvgDrawnElements) +
                               " elements (each reference counted as what it reaches, each filter as " +
                               std::to_string(kFilterCost) + ")");
    return {};
}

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

void svgOwnSize(double width, double height, int& targetWidth, int& targetHeight) {
    // At its own size, as other pictures are decoded, but never huge: a
    // vector has no size it must be drawn at.
    const double scale = std::min(1.0, kMaxSvgSide / std::max(width, height));
    targetWidth = std::max(1, static_cast<int>(std::lround(width * scale)));
    targetHeight = std::max(1, static_cast<int>(std::lround(height * scale)));
}

Status decodeSvg(ByteView file, RowSink& sink, int targetWidth, int targetHeight) {
    auto document = SvgDocument::load(file);
    if (!document.ok()) return Status::failure(document.error);
    const SvgDocument& svg = *document.value;
    if (targetWidth <= 0 || targetHeight <= 0) svgOwnSize(svg.width(), svg.height(), targetWidth, targetHeight);
    return svg.render(targetWidth, targetHeight, sink);
}

}  // namespace yz::imaging
