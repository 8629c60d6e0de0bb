// The SVG of a favicon set, through libxml2 (the parser librsvg itself
// uses). It runs in the converter, on a document already drawn: the budget
// check before drawing has refused what would cost out of proportion, so
// no entity here expands past the size of the file.

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cctype>
#include <climits>
#include <memory>
#include <mutex>
#include <string_view>

#include "convert/svg_publish.h"
#include "imaging/svg.h"

namespace yz::convert {

namespace {

constexpr std::string_view kSvgNamespace = "http://www.w3.org/2000/svg";
constexpr std::string_view kXlinkNamespace = "http://www.w3.org/1999/xlink";
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

std::string_view text(const xmlChar* chars) {
    return chars == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(chars));
}

const xmlChar* chars(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// A reference that stays inside the document: a fragment of it, or a
// raster picture carried in the reference itself. An SVG carried as a
// data: URL is a document of its own, with references of its own, and is
// not kept.
bool staysInside(std::string_view reference) {
    const std::string r = lower(trimmed(reference));
    if (r.starts_with("#")) return true;
    for (const std::string_view raster : {"data:image/png", "data:image/jpeg", "data:image/jpg", "data:image/gif",
                                          "data:image/webp"})
        if (r.starts_with(raster) && r.size() > raster.size() && (r[raster.size()] == ';' || r[raster.size()] == ','))
            return true;
    return false;
}

// Whether the CSS text (comments already taken out) names anything outside
// the document: a url() that does not stay inside, or a function that
// takes a plain string as an address.
bool cssReachesOut(std::string_view css) {
    const std::string l = lower(css);
    // An escape can spell any of the words looked for here.
    if (l.find('\\') != std::string::npos) return true;
    for (const std::string_view taker : {"image-set(", "image(", "cross-fade(", "element(", "expression(", "@import",
                                         "binding", "behavior"})
        if (l.find(taker) != std::string::npos) return true;
    for (std::size_t at = l.find("url("); at != std::string::npos; at = l.find("url(", at + 4)) {
        std::string_view rest = trimmed(std::string_view(l).substr(at + 4));
        if (!rest.empty() && (rest.front() == '"' || rest.front() == '\'')) rest.remove_prefix(1);
        if (!staysInside(rest)) return true;
    }
    return false;
}

std::string withoutComments(std::string_view css) {
    std::string out;
    for (std::size_t at = 0; at < css.size();) {
        if (css.substr(at, 2) == "/*") {
            const std::size_t end = css.find("*/", at + 2);
            at = end == std::string_view::npos ? css.size() : end + 2;
            out += ' ';
        } else {
            out += css[at++];
        }
    }
    return out;
}

// A style attribute's declarations, those that reach out left out.
std::string cleanDeclarations(std::string_view css) {
    const std::string plain = withoutComments(css);
    std::string out;
    std::size_t start = 0;
    while (start <= plain.size()) {
        std::size_t end = plain.find(';', start);
        if (end == std::string::npos) end = plain.size();
        const std::string_view declaration = trimmed(std::string_view(plain).substr(start, end - start));
        if (!declaration.empty() && !cssReachesOut(declaration)) {
            if (!out.empty()) out += "; ";
            out += declaration;
        }
        start = end + 1;
    }
    return out;
}

// A style sheet: every at-rule that is not a block (@import, @namespace,
// @charset) goes, and so does every declaration that reaches out. Blocks
// are kept as blocks, nested ones (@media, @font-face) too.
std::string cleanStyleSheet(std::string_view css) {
    const std::string plain = withoutComments(css);
    std::string out;
    std::size_t at = 0;
    int depth = 0;
    while (at < plain.size()) {
        const std::size_t stop = plain.find_first_of("{};", at);
        const std::string_view piece =
            std::string_view(plain).substr(at, (stop == std::string::npos ? plain.size() : stop) - at);
        if (stop == std::string::npos) {
            // A last declaration or a selector without its block.
            if (depth > 0 && !cssReachesOut(piece)) out += piece;
            break;
        }
        const char mark = plain[stop];
        if (mark == '{') {
            // A selector or a block at-rule; a selector never reaches out.
            if (lower(trimmed(piece)).starts_with("@import")) {
                // Not a block at all: an import up to a brace is dropped
                // with the brace's block.
                int nested = 1;
                std::size_t k = stop + 1;
                for (; k < plain.size() && nested > 0; ++k) nested += plain[k] == '{' ? 1 : plain[k] == '}' ? -1 : 0;
                at = k;
                continue;
            }
            out += piece;
            out += '{';
            ++depth;
        } else if (mark == '}') {
            if (!cssReachesOut(piece)) out += piece;
            if (depth > 0) {
                out += '}';
                --depth;
            }
        } else {  // ';'
            const std::string_view statement = trimmed(piece);
            if (statement.starts_with('@')) {
                // @import, @charset, @namespace: statements, no declarations.
            } else if (!cssReachesOut(statement)) {
                out += piece;
                out += ';';
            }
        }
        at = stop + 1;
    }
    while (depth-- > 0) out += '}';
    return out;
}

bool inNamespace(const xmlNode* node, std::string_view uri) {
    return node->ns != nullptr && text(node->ns->href) == uri;
}

bool isSvgElement(const xmlNode* node) { return node->ns == nullptr || inNamespace(node, kSvgNamespace); }

bool isHref(const xmlAttr* attribute) {
    const std::string_view name = text(attribute->name);
    if (name != "href") return false;
    return attribute->ns == nullptr || text(attribute->ns->href) == kXlinkNamespace;
}

std::string valueOf(xmlNode* element, xmlAttr* attribute) {
    xmlChar* value = xmlNodeListGetString(element->doc, attribute->children, 1);
    std::string out(text(value));
    xmlFree(value);
    return out;
}

// Cleans the attributes of element; false when the element only shows
// what an outside reference names, and must go.
bool cleanAttributes(xmlNode* element) {
    const std::string name(text(element->name));
    bool keep = true;
    for (xmlAttr* attribute = element->properties; attribute != nullptr;) {
        xmlAttr* next = attribute->next;
        const std::string attributeName = lower(text(attribute->name));
        const std::string value = valueOf(element, attribute);
        bool drop = false;
        if (attribute->ns != nullptr && text(attribute->ns->href) != kXlinkNamespace &&
            !(text(attribute->ns->href) == kXmlNamespace && (attributeName == "space" || attributeName == "lang"))) {
            drop = true;  // other vocabularies' attributes, and xml:base
        } else if (attributeName.starts_with("on")) {
            drop = true;  // onload, onclick, ...
        } else if (isHref(attribute)) {
            if (!staysInside(value)) {
                drop = true;
                if (name != "a") keep = false;
            }
        } else if (attributeName == "style") {
            const std::string cleaned = cleanDeclarations(value);
            if (cleaned != value) {
                if (cleaned.empty())
                    drop = true;
                else
                    xmlSetProp(element, attribute->name, chars(cleaned));
            }
        } else if (cssReachesOut(withoutComments(value)) &&
                   (value.find('(') != std::string::npos || value.find('\\') != std::string::npos)) {
            drop = true;  // fill="url(http://...)" and the like
        }
        if (drop) xmlRemoveProp(attribute);
        attribute = next;
    }
    // An animation that would set a reference is no better than the reference.
    if ((name == "set" || name == "animate") && element->properties != nullptr) {
        xmlChar* target = xmlGetProp(element, reinterpret_cast<const xmlChar*>("attributeName"));
        const std::string animated = lower(text(target));
        xmlFree(target);
        if (animated == "href" || animated == "xlink:href") keep = false;
    }
    return keep;
}

void removeNode(xmlNode* node) {
    xmlUnlinkNode(node);
    xmlFreeNode(node);
}

void cleanChildren(xmlNode* parent, int depth) {
    for (xmlNode* node = parent->children; node != nullptr;) {
        xmlNode* next = node->next;
        switch (node->type) {
        case XML_ELEMENT_NODE: {
            const std::string_view name = text(node->name);
            // Nesting is bounded before drawing; this is the same bound
            // for a document that reaches here some other way.
            if (!isSvgElement(node) || name == "script" || name == "foreignObject" || depth > 512 ||
                !cleanAttributes(node)) {
                removeNode(node);
                break;
            }
            if (name == "style") {
                xmlChar* sheet = xmlNodeGetContent(node);
                const std::string cleaned = cleanStyleSheet(text(sheet));
                xmlFree(sheet);
                while (node->children != nullptr) removeNode(node->children);
                xmlAddChild(node, xmlNewText(chars(cleaned)));
                break;
            }
            cleanChildren(node, depth + 1);
            break;
        }
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_COMMENT_NODE:
            break;
        default:  // processing instructions, entity references, XInclude marks
            removeNode(node);
            break;
        }
        node = next;
    }
}

// Every element without a namespace put in SVG's: a document whose root
// names none is drawn by librsvg, but a browser shows it only as SVG.
void giveSvgNamespace(xmlNode* node, xmlNs* svg) {
    for (; node != nullptr; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        if (node->ns == nullptr) xmlSetNs(node, svg);
        giveSvgNamespace(node->children, svg);
    }
}

// Nothing is ever read from outside: not a DTD, not an external entity.
xmlParserInputPtr loadNothing(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

struct FreeDocument {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

}  // namespace

Result<std::string> selfContainedSvg(ByteView stored) {
    using Svg = Result<std::string>;
    static std::once_flag ready;
    std::call_once(ready, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(loadNothing);
    });
    // Inflated and in UTF-8 as the drawing read it.
    const auto asStored = imaging::svgAsStored(stored);
    if (!asStored.ok()) return Svg::failure(asStored.error);
    const ByteView document(asStored.value.data(), asStored.value.size());
    if (document.size() > static_cast<std::size_t>(INT_MAX)) return Svg::failure("is too large an SVG document");
    const std::unique_ptr<xmlDoc, FreeDocument> doc(xmlReadMemory(
        reinterpret_cast<const char*>(document.data()), static_cast<int>(document.size()), nullptr, nullptr,
        XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA));
    if (!doc) return Svg::failure("cannot be read as an SVG document");
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (root == nullptr || text(root->name) != "svg" || !isSvgElement(root))
        return Svg::failure("is not an SVG document");
    if (!cleanAttributes(root)) return Svg::failure("is not an SVG document");
    for (xmlNode* node = doc->children; node != nullptr;) {
        xmlNode* next = node->next;
        if (node != root && node->type != XML_COMMENT_NODE) removeNode(node);  // the DTD, processing instructions
        node = next;
    }
    doc->intSubset = nullptr;
    doc->extSubset = nullptr;
    cleanChildren(root, 1);
    if (root->ns == nullptr) giveSvgNamespace(root, xmlNewNs(root, chars(std::string(kSvgNamespace)), nullptr));

    xmlChar* out = nullptr;
    int length = 0;
    xmlDocDumpMemoryEnc(doc.get(), &out, &length, "UTF-8");
    if (out == nullptr) return Svg::failure("cannot be written out again");
    std::string svg(reinterpret_cast<const char*>(out), static_cast<std::size_t>(length));
    xmlFree(out);
    return {std::move(svg), {}};
}

}  // namespace yz::convert
