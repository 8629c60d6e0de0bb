#include "imaging/svg.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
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

bool isGzip(ByteView bytes) { return bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B; }

// Inflates a gzip stream, stopping at `limit` bytes; false when the stream
// is damaged or would inflate past the limit (and `partial` is not set).
bool inflateGzip(ByteView file, std::size_t limit, bool partial, ByteBuffer& out) {
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(file.data());
    z.avail_in = static_cast<uInt>(std::min<std::size_t>(file.size(), 1u << 30));
    out.clear();
    int result = Z_OK;
    while (result == Z_OK) {
        if (out.size() >= limit) break;
        const std::size_t had = out.size();
        out.resize(std::min(limit, std::max<std::size_t>(had * 2, 64 * 1024)));
        z.next_out = out.data() + had;
        z.avail_out = static_cast<uInt>(out.size() - had);
        result = inflate(&z, Z_NO_FLUSH);
        out.resize(out.size() - z.avail_out);
        if (result == Z_BUF_ERROR && z.avail_out != 0) break;  // cut short
    }
    inflateEnd(&z);
    return result == Z_STREAM_END || (partial && (result == Z_OK || result == Z_BUF_ERROR));
}

enum class Utf16 { No, Little, Big };

// UTF-16 by its byte order mark, or without one by the '<' every document
// starts with (as XML's own detection does).
Utf16 utf16Order(ByteView b) {
    if (b.size() < 2) return Utf16::No;
    if ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == '<' && b[1] == 0)) return Utf16::Little;
    if ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0 && b[1] == '<')) return Utf16::Big;
    return Utf16::No;
}

void appendUtf8(std::uint32_t c, ByteBuffer& out) {
    if (c < 0x80) {
        out.push_back(static_cast<std::uint8_t>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<std::uint8_t>(0xC0 | (c >> 6)));
        out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<std::uint8_t>(0xE0 | (c >> 12)));
        out.push_back(static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<std::uint8_t>(0xF0 | (c >> 18)));
        out.push_back(static_cast<std::uint8_t>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
    }
}

// UTF-16 to UTF-8 without its byte order mark; a lone surrogate becomes
// U+FFFD, which the parser takes as text.
ByteBuffer fromUtf16(ByteView b, Utf16 order) {
    ByteBuffer out;
    out.reserve(b.size() + b.size() / 2);
    const auto unit = [&](std::size_t i) -> std::uint32_t {
        return order == Utf16::Little ? (b[i] | (b[i + 1] << 8)) : ((b[i] << 8) | b[i + 1]);
    };
    std::size_t i = (b[0] == 0xFF || b[0] == 0xFE) ? 2 : 0;
    for (; i + 1 < b.size(); i += 2) {
        std::uint32_t c = unit(i);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < b.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        appendUtf8(c, out);
    }
    // The declaration's encoding="UTF-16" no longer holds.
    const std::string_view text(reinterpret_cast<const char*>(out.data()), out.size());
    if (text.starts_with("<?xml")) {
        const std::size_t close = text.find("?>");
        const std::size_t name = text.substr(0, close).find("encoding");
        if (close != std::string_view::npos && name != std::string_view::npos) {
            std::size_t from = name;
            while (from > 0 && isSpace(text[from - 1])) --from;
            const std::size_t open = text.find_first_of("\"'", name);
            const std::size_t end = open < close ? text.find(text[open], open + 1) : std::string_view::npos;
            if (end != std::string_view::npos && end < close)
                out.erase(out.begin() + static_cast<std::ptrdiff_t>(from), out.begin() + static_cast<std::ptrdiff_t>(end + 1));
        }
    }
    return out;
}

// Where a document type that starts text ends: after its internal subset,
// whose entity values, comments and processing instructions may hold ']>'
// of their own; npos when it is cut short.
std::size_t doctypeEnd(std::string_view text) {
    char quote = 0;
    bool subset = false;
    for (std::size_t i = 9; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (subset && text.substr(i).starts_with("<!--")) {
            const std::size_t end = text.find("-->", i + 4);
            if (end == std::string_view::npos) return end;
            i = end + 2;
        } else if (subset && text.substr(i).starts_with("<?")) {
            const std::size_t end = text.find("?>", i + 2);
            if (end == std::string_view::npos) return end;
            i = end + 1;
        } else if (c == '[' && !subset) {
            subset = true;
        } else if (c == ']' && subset) {
            subset = false;
        } else if (c == '>' && !subset) {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

// The entities of a document's internal subset whose text is plain (no
// markup, no other entities), by name; false when one is not.
bool plainEntities(std::string_view doctype, std::map<std::string, std::string, std::less<>>& into) {
    for (std::size_t e = doctype.find("<!ENTITY"); e != std::string_view::npos; e = doctype.find("<!ENTITY", e + 1)) {
        std::size_t i = e + 8;
        while (i < doctype.size() && isSpace(doctype[i])) ++i;
        const bool parameter = i < doctype.size() && doctype[i] == '%';
        if (parameter) return false;
        std::size_t nameEnd = i;
        while (nameEnd < doctype.size() && !isSpace(doctype[nameEnd])) ++nameEnd;
        const std::string_view name = doctype.substr(i, nameEnd - i);
        i = nameEnd;
        while (i < doctype.size() && isSpace(doctype[i])) ++i;
        if (i >= doctype.size()) return false;
        if (doctype[i] != '"' && doctype[i] != '\'') {
            // SYSTEM or PUBLIC: an external entity, which reads nothing
            // here; its end is after its quoted names.
            continue;
        }
        const std::size_t close = doctype.find(doctype[i], i + 1);
        if (close == std::string_view::npos) return false;
        const std::string_view value = doctype.substr(i + 1, close - i - 1);
        // Entities whose text is markup would add elements this count never
        // sees.
        if (value.find('<') != std::string_view::npos || value.find('&') != std::string_view::npos) return false;
        into.emplace(std::string(name), std::string(value));
        e = close;
    }
    return true;
}

// Text as the parser hands it on: character references and the document's
// own (plain) entities replaced.
std::string decoded(std::string_view raw, const std::map<std::string, std::string, std::less<>>& entities) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            out += raw[i];
            continue;
        }
        const std::size_t semi = raw.find(';', i + 1);
        if (semi == std::string_view::npos || semi - i > 64) {
            out += raw[i];
            continue;
        }
        const std::string_view name = raw.substr(i + 1, semi - i - 1);
        std::string replacement;
        if (name.starts_with('#') && name.size() > 1) {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            std::uint32_t code = 0;
            bool good = name.size() > (hex ? 2u : 1u);
            for (std::size_t k = hex ? 2 : 1; k < name.size() && good; ++k) {
                const char c = name[k];
                int digit = -1;
                if (c >= '0' && c <= '9') digit = c - '0';
                else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
                good = digit >= 0 && code <= 0x10FFFF;
                code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(std::max(digit, 0));
            }
            if (good && code <= 0x10FFFF) {
                ByteBuffer utf8;
                appendUtf8(code, utf8);
                replacement.assign(utf8.begin(), utf8.end());
            } else {
                replacement = std::string(raw.substr(i, semi - i + 1));
            }
        } else if (name == "lt") {
            replacement = "<";
        } else if (name == "gt") {
            replacement = ">";
        } else if (name == "amp") {
            replacement = "&";
        } else if (name == "quot") {
            replacement = "\"";
        } else if (name == "apos") {
            replacement = "'";
        } else if (const auto found = entities.find(name); found != entities.end()) {
            replacement = found->second;
        } else {
            replacement = std::string(raw.substr(i, semi - i + 1));
        }
        out += replacement;
        i = semi;
    }
    return out;
}

// An element of the document as the budget sees it: where it sits, its id
// and the ids it references.
struct Node {
    std::vector<std::string> references;
    // Markers referenced: each is drawn at a vertex, so counted per vertex.
    std::vector<std::string> markers;
    std::vector<std::size_t> children;
    std::size_t filtered = 0;  // filters applied to it
    std::size_t vertices = 1;  // of a path, polyline or polygon
    std::string_view name;
    std::string id;
    std::vector<std::string> classes;
};

// A filter is worked out over every pixel of its region at each size drawn:
// one costs as much time as this many plain elements (a Gaussian blur over
// the whole of a 1024x1024 rendering takes about 50 ms).
constexpr std::size_t kFilterCost = 4000;

// The ids in url(#id) found in a property's value.
void urlReferences(std::string_view value, std::vector<std::string>& into) {
    for (std::size_t at = value.find("url("); at != std::string_view::npos; at = value.find("url(", at + 4)) {
        std::size_t i = at + 4;
        while (i < value.size() && (isSpace(value[i]) || value[i] == '"' || value[i] == '\'')) ++i;
        if (i >= value.size() || value[i] != '#') continue;
        std::size_t end = ++i;
        while (end < value.size() && value[end] != '"' && value[end] != '\'' && value[end] != ')' && !isSpace(value[end]))
            ++end;
        if (end > i) into.emplace_back(value.substr(i, end - i));
    }
}

// What a property (an attribute, or a declaration of a style) adds to an
// element: filters, markers, other references.
void property(std::string_view name, std::string_view value, Node& into) {
    std::vector<std::string> found;
    urlReferences(value, found);
    if (name == "filter") {
        into.filtered += std::max<std::size_t>(1, found.size()) * (value.find("url(") != std::string_view::npos);
    } else if (name.starts_with("marker")) {
        for (auto& id : found) into.markers.push_back(std::move(id));
        return;
    }
    for (auto& id : found) into.references.push_back(std::move(id));
}

// Declarations "name: value; ..." of a style attribute or a style rule.
void declarations(std::string_view text, Node& into) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(';', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view declaration = text.substr(at, end - at);
        if (const std::size_t colon = declaration.find(':'); colon != std::string_view::npos) {
            std::string_view name = declaration.substr(0, colon);
            while (!name.empty() && isSpace(name.front())) name.remove_prefix(1);
            while (!name.empty() && isSpace(name.back())) name.remove_suffix(1);
            property(name, declaration.substr(colon + 1), into);
        }
        at = end + 1;
    }
}

// Whether a URL is an SVG document of its own, which would be drawn with
// none of the checks the document has.
bool nestedSvg(std::string_view value) {
    while (!value.empty() && isSpace(value.front())) value.remove_prefix(1);
    std::string head(value.substr(0, 64));
    std::transform(head.begin(), head.end(), head.begin(), [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    if (!head.starts_with("data:")) return false;
    const std::size_t comma = head.find(',');
    const std::string_view type = std::string_view(head).substr(0, comma);
    // A data: URL with no type, or an unknown one, is sniffed by content.
    return type.find("svg") != std::string_view::npos || type == "data:" || type.starts_with("data:;") ||
           type.find("xml") != std::string_view::npos || type.find("octet-stream") != std::string_view::npos ||
           type.find("text/plain") != std::string_view::npos;
}

// A rule of a style sheet that references something: the element it
// selects is named by the last compound selector (an over-estimate: what
// precedes it narrows the match, never widens it).
struct Rule {
    std::string name, id;  // empty: any
    std::vector<std::string> classes;
    Node adds;
};

void styleSheet(std::string_view css, std::vector<Rule>& into) {
    // Comments hold nothing.
    std::string text;
    for (std::size_t at = 0; at < css.size();) {
        const std::size_t open = css.find("/*", at);
        text += css.substr(at, open == std::string_view::npos ? css.size() - at : open - at);
        if (open == std::string_view::npos) break;
        const std::size_t close = css.find("*/", open + 2);
        at = close == std::string_view::npos ? css.size() : close + 2;
    }
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t brace = text.find('{', at);
        if (brace == std::string::npos) break;
        const std::size_t close = text.find('}', brace);
        const std::string_view selectors = std::string_view(text).substr(at, brace - at);
        const std::string_view body =
            std::string_view(text).substr(brace + 1, (close == std::string::npos ? text.size() : close) - brace - 1);
        at = close == std::string::npos ? text.size() : close + 1;
        Node adds;
        declarations(body, adds);
        if (adds.references.empty() && adds.markers.empty() && adds.filtered == 0) continue;
        // @media and the like: their rules apply to anything.
        for (std::size_t from = 0; from <= selectors.size();) {
            std::size_t comma = selectors.find(',', from);
            if (comma == std::string_view::npos) comma = selectors.size();
            std::string_view selector = selectors.substr(from, comma - from);
            from = comma + 1;
            while (!selector.empty() && isSpace(selector.back())) selector.remove_suffix(1);
            const std::size_t last = selector.find_last_of(" \t\r\n>+~");
            if (last != std::string_view::npos) selector.remove_prefix(last + 1);
            Rule rule;
            rule.adds = adds;
            std::size_t i = 0;
            const auto identifier = [&]() {
                const std::size_t begin = i;
                while (i < selector.size() && (std::isalnum(static_cast<unsigned char>(selector[i])) || selector[i] == '-' ||
                                               selector[i] == '_' || static_cast<unsigned char>(selector[i]) >= 0x80))
                    ++i;
                return std::string(selector.substr(begin, i - begin));
            };
            rule.name = identifier();
            while (i < selector.size()) {
                const char c = selector[i++];
                if (c == '.') rule.classes.push_back(identifier());
                else if (c == '#') rule.id = identifier();
                else if (c == '[' || c == '(') {
                    // Attribute selectors and pseudo-class arguments narrow
                    // the match only.
                    const char end = c == '[' ? ']' : ')';
                    while (i < selector.size() && selector[i] != end) ++i;
                }
            }
            into.push_back(std::move(rule));
            if (comma == selectors.size()) break;
        }
    }
}

bool selects(const Rule& rule, const Node& node) {
    if (!rule.name.empty() && rule.name != node.name) {
        // A prefixed element (svg:rect) is selected by its local name.
        const std::size_t colon = node.name.find(':');
        if (colon == std::string_view::npos || node.name.substr(colon + 1) != rule.name) return false;
    }
    if (!rule.id.empty() && rule.id != node.id) return false;
    for (const std::string& c : rule.classes)
        if (std::find(node.classes.begin(), node.classes.end(), c) == node.classes.end()) return false;
    return true;
}

// The numbers of a path's data or a polyline's points: each vertex takes
// two at least.
std::size_t verticesOf(std::string_view data) {
    std::size_t numbers = 0;
    bool inNumber = false;
    for (const char c : data) {
        const bool part = (c >= '0' && c <= '9') || c == '.';
        if (part && !inNumber) ++numbers;
        inNumber = part;
    }
    return numbers / 2 + 1;
}

}  // namespace

Result<ByteBuffer> svgAsStored(ByteView file) {
    ByteBuffer inflated;
    if (isGzip(file)) {
        if (!inflateGzip(file, kMaxSvgInflated + 1, false, inflated))
            return Result<ByteBuffer>::failure("svg: its gzip compression is damaged or cut short");
        if (inflated.size() > kMaxSvgInflated)
            return Result<ByteBuffer>::failure("svg: inflates to more than " + std::to_string(kMaxSvgInflated >> 20) +
                                               " MiB");
        if (Status paid = memoryInProportion(inflated.size(), file.size()); !paid.ok())
            return Result<ByteBuffer>::failure("svg: " + paid.error);
        file = ByteView(inflated.data(), inflated.size());
    }
    if (const Utf16 order = utf16Order(file); order != Utf16::No) return {fromUtf16(file, order), {}};
    if (!inflated.empty()) return {std::move(inflated), {}};
    return {ByteBuffer(file.begin(), file.end()), {}};
}

Status svgWithinBudget(ByteView file) {
    const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
    std::vector<Node> nodes(1);  // 0 is the document itself
    std::map<std::string, std::size_t, std::less<>> ids;
    std::map<std::string, std::string, std::less<>> entities;
    std::vector<Rule> rules;
    std::vector<std::size_t> open{0};
    const auto inStyle = [&] { return open.size() > 1 && (nodes[open.back()].name == "style" || nodes[open.back()].name.ends_with(":style")); };
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at)) {
        const std::string_view rest = text.substr(at);
        std::string_view close = ">";
        if (rest.starts_with("<!--")) close = "-->";
        else if (rest.starts_with("<![CDATA[")) close = "]]>";
        else if (rest.starts_with("<?")) close = "?>";
        else if (rest.starts_with("<!DOCTYPE")) close = "]>";
        // Up to the closing '>' outside quotes.
        std::size_t end = std::string_view::npos;
        if (close == ">") {
            char quote = 0;
            for (std::size_t i = 1; i < rest.size() && end == std::string_view::npos; ++i) {
                if (quote) quote = rest[i] == quote ? 0 : quote;
                else if (rest[i] == '"' || rest[i] == '\'') quote = rest[i];
                else if (rest[i] == '>') end = i + 1;
            }
        } else if (close == "]>") {
            end = doctypeEnd(rest);
        } else if (const std::size_t found = rest.find(close, 2); found != std::string_view::npos) {
            end = found + close.size();
        }
        if (end == std::string_view::npos) break;  // cut short: the parser says so
        const std::string_view tag = rest.substr(0, end);
        at += end;
        if (close == "]]>") {
            if (inStyle()) styleSheet(tag.substr(9, tag.size() - 12), rules);
            continue;
        }
        if (close == "]>") {
            if (!plainEntities(tag, entities)) return Status::failure("svg: an entity holds markup or other entities");
            continue;
        }
        if (close != ">" || tag.size() < 3) continue;
        if (tag[1] == '/') {
            if (open.size() > 1) open.pop_back();
            continue;
        }
        if (tag[1] == '!') continue;
        if (nodes.size() > kMaxSvgElements)
            return Status::failure("svg: more than " + std::to_string(kMaxSvgElements) + " elements");
        Node node;
        std::size_t i = 1;
        while (i < tag.size() && !isSpace(tag[i]) && tag[i] != '/' && tag[i] != '>') ++i;
        node.name = tag.substr(1, i - 1);
        // Its attributes, each value as the parser reads it.
        while (i < tag.size()) {
            while (i < tag.size() && (isSpace(tag[i]) || tag[i] == '/')) ++i;
            const std::size_t nameStart = i;
            while (i < tag.size() && !isSpace(tag[i]) && tag[i] != '=' && tag[i] != '>' && tag[i] != '/') ++i;
            const std::string_view name = tag.substr(nameStart, i - nameStart);
            while (i < tag.size() && isSpace(tag[i])) ++i;
            if (name.empty() || i >= tag.size() || tag[i] != '=') {
                if (name.empty()) ++i;
                continue;
            }
            ++i;
            while (i < tag.size() && isSpace(tag[i])) ++i;
            if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
            const std::size_t valueEnd = tag.find(tag[i], i + 1);
            if (valueEnd == std::string_view::npos) break;
            const std::string value = decoded(tag.substr(i + 1, valueEnd - i - 1), entities);
            i = valueEnd + 1;
            if (name == "id" || name == "xml:id") {
                node.id = value;
            } else if (name == "class") {
                for (std::size_t c = 0; c < value.size();) {
                    while (c < value.size() && isSpace(value[c])) ++c;
                    const std::size_t cEnd = std::min(value.size(), value.find_first_of(" \t\r\n", c));
                    if (cEnd > c) node.classes.push_back(value.substr(c, cEnd - c));
                    c = cEnd;
                }
            } else if (name == "href" || name.ends_with(":href")) {
                if (nestedSvg(value))
                    return Status::failure("svg: holds an SVG document of its own as a data: URL, which is not drawn");
                if (value.starts_with('#')) node.references.push_back(value.substr(1));
            } else if (name == "style") {
                declarations(value, node);
            } else if (name == "d" || name == "points") {
                node.vertices = verticesOf(value);
            } else {
                property(name, value, node);
            }
        }
        const std::size_t index = nodes.size();
        nodes[open.back()].children.push_back(index);
        if (!node.id.empty()) ids.emplace(node.id, index);
        nodes.push_back(std::move(node));
        if (!tag.ends_with("/>")) {
            open.push_back(index);
            if (static_cast<int>(open.size()) - 1 > kMaxSvgNesting)
                return Status::failure("svg: elements nested more than " + std::to_string(kMaxSvgNesting) + " deep");
        }
        // A style sheet's text up to the next tag.
        if (inStyle()) {
            const std::size_t next = text.find('<', at);
            styleSheet(decoded(text.substr(at, next == std::string_view::npos ? text.size() - at : next - at), entities),
                       rules);
        }
    }

    // Each rule of a style sheet adds its references to every element it
    // selects: a class given to many elements multiplies a pattern. Each
    // application costs at least one element drawn (a reference whose id is
    // missing is dropped first), so the work here stops with the budget.
    std::erase_if(rules, [&](Rule& rule) {
        std::erase_if(rule.adds.references, [&](const std::string& id) { return !ids.contains(id); });
        std::erase_if(rule.adds.markers, [&](const std::string& id) { return !ids.contains(id); });
        return rule.adds.references.empty() && rule.adds.markers.empty() && rule.adds.filtered == 0;
    });
    // Each rule filed under what an element must have to be selected by it
    // (a class, else an id, else a name), so that an element meets only the
    // rules that may select it.
    std::map<std::string, std::vector<const Rule*>, std::less<>> byKey;
    std::vector<const Rule*> anyElement;
    for (const Rule& rule : rules) {
        if (!rule.classes.empty()) byKey["." + rule.classes.front()].push_back(&rule);
        else if (!rule.id.empty()) byKey["#" + rule.id].push_back(&rule);
        else if (!rule.name.empty()) byKey[rule.name].push_back(&rule);
        else anyElement.push_back(&rule);
    }
    std::size_t applied = 0;
    std::vector<const Rule*> candidates;
    for (std::size_t n = 1; n < nodes.size() && !rules.empty(); ++n) {
        candidates = anyElement;
        const auto add = [&](const std::string& key) {
            if (const auto found = byKey.find(key); found != byKey.end())
                candidates.insert(candidates.end(), found->second.begin(), found->second.end());
        };
        add(std::string(nodes[n].name));
        if (const std::size_t colon = nodes[n].name.find(':'); colon != std::string_view::npos)
            add(std::string(nodes[n].name.substr(colon + 1)));
        if (!nodes[n].id.empty()) add("#" + nodes[n].id);
        for (const std::string& c : nodes[n].classes) add("." + c);
        for (const Rule* candidate : candidates) {
            const Rule& rule = *candidate;
            if (!selects(rule, nodes[n])) continue;
            Node& node = nodes[n];
            node.references.insert(node.references.end(), rule.adds.references.begin(), rule.adds.references.end());
            node.markers.insert(node.markers.end(), rule.adds.markers.begin(), rule.adds.markers.end());
            node.filtered += rule.adds.filtered;
            if (++applied > kMaxSvgDrawnElements)
                return Status::failure("svg: drawing it would cost more than " + std::to_string(kMaxSvgDrawnElements) +
                                       " elements (each reference counted as what it reaches, each filter as " +
                                       std::to_string(kFilterCost) + ")");
        }
    }

    // What drawing each element costs, counting each reference as the
    // element it reaches and each marker once for every vertex it is drawn
    // at; a loop is refused (librsvg would refuse to draw it only after
    // following it).
    enum class State : std::uint8_t { New, Counting, Counted };
    std::vector<State> state(nodes.size(), State::New);
    std::vector<std::size_t> cost(nodes.size(), 0);
    constexpr std::size_t over = kMaxSvgDrawnElements + 1;
    bool loops = false;
    const auto count = [&](const auto& self, std::size_t n) -> std::size_t {
        if (state[n] == State::Counted) return cost[n];
        if (state[n] == State::Counting) {
            loops = true;
            return over;
        }
        state[n] = State::Counting;
        std::size_t total = 1 + std::min(nodes[n].filtered, kMaxSvgDrawnElements) * kFilterCost;
        for (const std::size_t child : nodes[n].children) total = std::min(total + self(self, child), over);
        for (const std::string& reference : nodes[n].references)
            if (const auto target = ids.find(reference); target != ids.end())
                total = std::min(total + self(self, target->second), over);
        for (const std::string& marker : nodes[n].markers)
            if (const auto target = ids.find(marker); target != ids.end())
                total = std::min(total + std::min(self(self, target->second), over) * std::min(nodes[n].vertices, over), over);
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
    ByteBuffer head;
    if (isGzip(bytes)) {
        // Enough of the document to see its first element.
        inflateGzip(bytes, kProloguePeek, true, head);
        bytes = ByteView(head.data(), head.size());
    }
    if (const Utf16 order = utf16Order(bytes); order != Utf16::No) {
        head = fromUtf16(bytes.subspan(0, std::min(bytes.size(), 2 * kProloguePeek)), order);
        bytes = ByteView(head.data(), head.size());
    }
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), std::min(bytes.size(), kProloguePeek));
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    for (;;) {
        while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
        std::size_t end = std::string_view::npos;
        if (text.starts_with("<?")) {
            if (const std::size_t at = text.find("?>"); at != std::string_view::npos) end = at + 2;
        } else if (text.starts_with("<!--")) {
            if (const std::size_t at = text.find("-->"); at != std::string_view::npos) end = at + 3;
        } else if (text.starts_with("<!DOCTYPE")) {
            end = doctypeEnd(text);
        } else {
            break;
        }
        if (end == std::string_view::npos) return false;
        text.remove_prefix(end);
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
