// SVG: recognised by its content, refused before parsing when it would cost
// out of proportion to the file, and drawn at exactly the size asked for.
// A build without librsvg refuses every SVG and says why.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "imaging/collect_sink.h"
#include "imaging/decoders.h"
#include "imaging/render.h"
#include "imaging/svg.h"
#include "support/svg_stored.h"

namespace yz::imaging {
namespace {

ByteBuffer bytes(const std::string& text) { return ByteBuffer(text.begin(), text.end()); }
using yz::test::gzipped;
using yz::test::utf16;

const std::string kSvg = R"x(<svg xmlns="http://www.w3.org/2000/svg")x";

// Left half red, right half half-transparent blue, in a 20x10 document.
const std::string kHalves = kSvg + R"x( width="20" height="10">
<rect width="10" height="10" fill="#ff0000"/><rect x="10" width="10" height="10" fill="#0000ff" fill-opacity="0.5"/>
</svg>)x";

TEST(Svg, RecognisedByItsContent) {
    const std::pair<std::string, bool> table[] = {
        {kHalves, true},
        {"\xEF\xBB\xBF  \n" + kHalves, true},
        {"<?xml version=\"1.0\"?>\n<!-- made by hand -->\n" + kHalves, true},
        {"<?xml version=\"1.0\"?><!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"x.dtd\">" + kHalves, true},
        {"<!DOCTYPE svg [<!ENTITY ns \"http://www.w3.org/2000/svg\">]><svg xmlns=\"&ns;\"/>", true},
        {"<svg:svg xmlns:svg=\"http://www.w3.org/2000/svg\"/>", true},
        {"<svgx/>", false},
        {"<html><svg/></html>", false},
        {"<?xml version=\"1.0\"?>", false},
        {"<!-- never closed <svg>", false},
        {"", false},
    };
    for (const auto& [text, svg] : table) {
        EXPECT_EQ(looksLikeSvg(bytes(text)), svg) << text;
        EXPECT_EQ(sniffFormat(bytes(text)) == PictureFormat::Svg, svg) << text;
    }
}

std::vector<std::uint32_t> argbs(const test::CollectSink& sink) {
    std::vector<std::uint32_t> pixels;
    for (const Rgba p : sink.pixels) pixels.push_back(test::argb(p));
    return pixels;
}

// The same document as people store it: compressed (.svgz), in UTF-16
// with or without a byte order mark, with ']>' inside an entity's value.
TEST(Svg, ReadAsPeopleStoreIt) {
    const std::string declared = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n" + kHalves;
    const std::pair<const char*, ByteBuffer> table[] = {
        {"gzip", gzipped(kHalves)},
        {"gzip of UTF-16", gzipped(utf16(kHalves, true, true))},
        {"UTF-16LE with mark", utf16(declared, true, true)},
        {"UTF-16BE with mark", utf16(declared, false, true)},
        {"UTF-16LE without mark", utf16(declared, true, false)},
        {"UTF-16BE without mark", utf16(declared, false, false)},
        {"UTF-8 with mark", bytes("\xEF\xBB\xBF" + kHalves)},
        {"]> in an entity", bytes("<!DOCTYPE svg [<!ENTITY note \"a]>b\"><!-- ]> --><?pi ]>?>]>\n" + kHalves)},
    };
    test::CollectSink plain;
    if (svgSupported()) {
        ASSERT_TRUE(decodePicture(bytes(kHalves), plain, 20, 10).ok());
    }
    for (const auto& [name, file] : table) {
        EXPECT_EQ(sniffFormat(file), PictureFormat::Svg) << name;
        if (!svgSupported()) continue;
        test::CollectSink sink;
        const Status drawn = decodePicture(file, sink, 20, 10);
        ASSERT_TRUE(drawn.ok()) << name << ": " << drawn.error;
        EXPECT_EQ(argbs(sink), argbs(plain)) << name;
    }
    // Compression cut short is damage, said as such.
    if (!svgSupported()) return;
    ByteBuffer cut = gzipped(kHalves);
    cut.resize(cut.size() - 12);
    test::CollectSink sink;
    const Status refused = decodePicture(cut, sink, 20, 10);
    EXPECT_NE(refused.error.find("gzip"), std::string::npos) << refused.error;
    EXPECT_TRUE(sink.pixels.empty());
}

std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// A document with every id "aN" and reference "#aN" spelled otherwise.
std::string spelled(std::string text, const std::string& reference, const std::string& id) {
    for (std::size_t at = text.find("\"#a"); at != std::string::npos; at = text.find("\"#a", at + 1))
        text.replace(at + 1, 2, reference);
    for (std::size_t at = text.find("id=\"a"); at != std::string::npos; at = text.find("id=\"a", at + 1))
        text.replace(at + 4, 1, id);
    return text;
}

TEST(Svg, BudgetRefusesBeforeParsing) {
    std::string useBomb = kSvg + R"x( xmlns:xlink="http://www.w3.org/1999/xlink"><defs><rect id="a0" width="1" height="1"/>)x";
    for (int i = 1; i <= 6; ++i)
        useBomb += "<g id=\"a" + std::to_string(i) + "\">" +
                   repeated("<use xlink:href=\"#a" + std::to_string(i - 1) + "\"/>", 10) + "</g>";
    useBomb += R"x(</defs><use xlink:href="#a6"/></svg>)x";
    const std::string patternLoop = kSvg + R"x(><pattern id="p" width="2" height="2"><rect width="2" height="2" fill="url(#q)"/></pattern>
<pattern id="q" width="2" height="2"><rect width="2" height="2" fill="url(#p)"/></pattern><rect width="4" height="4" fill="url(#p)"/></svg>)x";
    const std::string filters = kSvg + R"x(><filter id="f"><feGaussianBlur stdDeviation="9"/></filter>)x" +
                                repeated(R"x(<rect width="9" height="9" filter="url(#f)"/>)x", 8) + "</svg>";
    const std::string styledFilters = kSvg + R"x(><filter id="f"><feGaussianBlur stdDeviation="9"/></filter>)x" +
                                      repeated(R"x(<rect width="9" height="9" style="filter:url(#f)"/>)x", 8) + "</svg>";
    const std::string laughs = "<!DOCTYPE svg [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>" + kSvg +
                               "><text>&b;</text></svg>";
    const std::string markupEntity = "<!DOCTYPE svg [<!ENTITY g \"<g><g/></g>\">]>" + kSvg + ">&g;</svg>";
    const std::pair<std::string, std::string> table[] = {
        {kSvg + ">" + repeated("<g>", 300) + repeated("</g>", 300) + "</svg>", "nested more than 256"},
        {kSvg + ">" + repeated("<stop/>", 10001) + "</svg>", "more than 10000 elements"},
        {useBomb, "would cost more than"},
        {patternLoop, "loop"},
        {filters, "each filter as"},
        {styledFilters, "each filter as"},
        {laughs, "entity"},
        {markupEntity, "entity"},
        // What the parser reads, not how it is spelled: ids and references
        // written as character references or the document's own entities.
        {spelled(useBomb, "&#35;a", "&#97;"), "would cost more than"},
        {spelled(useBomb, "&#x23;a", "&#x61;"), "would cost more than"},
        {"<!DOCTYPE svg [<!ENTITY h \"#\">]>" + spelled(useBomb, "&h;a", "a"), "would cost more than"},
        // A style sheet's rule, given by class to every element, fans a
        // pattern out as a fill attribute on each would.
        {kSvg + "><style>.p { fill: url(#p) }</style><pattern id=\"p\" width=\"1\" height=\"1\">" +
             repeated("<rect width=\"1\" height=\"1\"/>", 100) + "</pattern>" +
             repeated("<rect class=\"x p\" width=\"1\" height=\"1\"/>", 300) + "</svg>",
         "would cost more than"},
        {kSvg + "><style><![CDATA[ g > rect.p:hover, x { fill: url(#p) } ]]></style><pattern id=\"p\" width=\"1\" height=\"1\">" +
             repeated("<rect width=\"1\" height=\"1\"/>", 100) + "</pattern><g>" +
             repeated("<rect class=\"p\" width=\"1\" height=\"1\"/>", 300) + "</g></svg>",
         "would cost more than"},
        // A marker is drawn at every vertex of the path.
        {kSvg + "><marker id=\"m\">" + repeated("<circle r=\"1\"/>", 100) + "</marker><path marker-mid=\"url(#m)\" d=\"M0 0" +
             repeated(" L1 1", 300) + "\"/></svg>",
         "would cost more than"},
        {kSvg + "><marker id=\"m\">" + repeated("<circle r=\"1\"/>", 100) + "</marker><polyline style=\"marker: url(#m)\" points=\"" +
             repeated("1,1 ", 300) + "\"/></svg>",
         "would cost more than"},
        // An SVG image inside the document would be drawn with none of its
        // checks, and its dashes as drawn.
        {kSvg + R"x(><image width="9" height="9" href="data:image/svg+xml;base64,PHN2Zy8+"/></svg>)x", "data: URL"},
        {kSvg + R"x( xmlns:xlink="http://www.w3.org/1999/xlink"><image xlink:href=" DATA:image/SVG+xml,%3Csvg/%3E"/></svg>)x",
         "data: URL"},
        {kSvg + R"x(><filter id="f"><feImage href="data:image/svg+xml;utf8,&lt;svg/>"/></filter></svg>)x", "data: URL"},
    };
    for (const auto& [text, needle] : table) {
        const Status budget = svgWithinBudget(bytes(text));
        ASSERT_FALSE(budget.ok()) << text.substr(0, 200);
        EXPECT_NE(budget.error.find(needle), std::string::npos) << budget.error;
    }
    // What real icons hold passes: a few filters, gradients inheriting from
    // one another, uses of a symbol, namespace entities as illustration
    // programs write them, the deepest nesting allowed.
    const std::string fine[] = {
        kHalves,
        "<!DOCTYPE svg [<!ENTITY ns_svg \"http://www.w3.org/2000/svg\">]><svg xmlns=\"&ns_svg;\"/>",
        kSvg + R"x( xmlns:xlink="http://www.w3.org/1999/xlink"><linearGradient id="a"><stop offset="0"/></linearGradient>
<linearGradient id="b" xlink:href="#a"/><symbol id="s"><rect width="1" height="1" fill="url(#b)"/></symbol>)x" +
            repeated(R"x(<use xlink:href="#s"/>)x", 100) + "</svg>",
        kSvg + R"x(><filter id="f"><feGaussianBlur stdDeviation="2"/></filter>)x" +
            repeated(R"x(<circle r="4" filter="url(#f)"/>)x", 4) + "</svg>",
        kSvg + ">" + repeated("<g>", 255) + repeated("</g>", 255) + "</svg>",
        // A class-styled gradient on many elements, markers on a short path,
        // a PNG inside the document, ids spelled with references.
        kSvg + "><style>.g { fill: url(#g) } * { stroke: url(#missing) }</style><linearGradient id=\"g\"><stop/><stop/></linearGradient>" +
            repeated("<rect class=\"g\" width=\"1\" height=\"1\"/>", 500) + "</svg>",
        kSvg + R"x(><marker id="m"><circle r="1"/></marker><path marker-mid="url(#m)" d="M0 0 L1 1 L2 0 Z"/></svg>)x",
        kSvg + R"x(><image width="1" height="1" href="data:image/png;base64,iVBORw0KGgo="/></svg>)x",
        kSvg + R"x(><rect id="&#97;" width="1" height="1"/><use href="&#35;a"/></svg>)x",
    };
    for (const std::string& text : fine) EXPECT_TRUE(svgWithinBudget(bytes(text)).ok()) << text.substr(0, 200);
}

TEST(Svg, DrawnStretchedToTheTargetOrAtItsOwnSize) {
    if (!svgSupported()) {
        test::CollectSink sink;
        const Status refused = decodePicture(bytes(kHalves), sink, 8, 8);
        EXPECT_EQ(refused.error, kNoSvgRenderer);
        EXPECT_NE(refused.error.find("without librsvg"), std::string::npos);
        return;
    }
    struct Case {
        int targetWidth, targetHeight, width, height;
    };
    for (const Case c : {Case{8, 8, 8, 8}, Case{0, 0, 20, 10}, Case{40, 2, 40, 2}}) {
        test::CollectSink sink;
        const Status drawn = decodePicture(bytes(kHalves), sink, c.targetWidth, c.targetHeight);
        ASSERT_TRUE(drawn.ok()) << drawn.error;
        ASSERT_TRUE(sink.complete());
        ASSERT_EQ(sink.width, c.width);
        ASSERT_EQ(sink.height, c.height);
        // Straight alpha, the colour freed of premultiplication.
        EXPECT_EQ(test::argb(sink.at(0, 0)), 0xFFFF0000u);
        EXPECT_EQ(test::argb(sink.at(c.width - 1, c.height - 1)), 0x800000FFu);
    }
    // A document of a viewBox alone has its size; one of neither is square.
    test::CollectSink wide, square;
    ASSERT_TRUE(decodePicture(bytes(kSvg + R"x( viewBox="0 0 300 100"/>)x"), wide).ok());
    EXPECT_EQ(wide.width, 300);
    EXPECT_EQ(wide.height, 100);
    // Larger than kMaxSvgSide, it is drawn at that size, its proportions kept.
    test::CollectSink large;
    ASSERT_TRUE(decodePicture(bytes(kSvg + R"x( width="3000" height="1500"/>)x"), large).ok());
    EXPECT_EQ(large.width, kMaxSvgSide);
    EXPECT_EQ(large.height, kMaxSvgSide / 2);
    ASSERT_TRUE(decodePicture(bytes(kSvg + "/>"), square).ok());
    EXPECT_EQ(square.width, square.height);
}

// Dashed strokes are drawn solid, however the document insists on them.
TEST(Svg, DashesAreDrawnSolid) {
    if (!svgSupported()) GTEST_SKIP() << "no SVG renderer in this build";
    const std::string circle = R"x(<circle cx="16" cy="16" r="10" fill="none" stroke="#000" stroke-width="3")x";
    const auto drawn = [](const std::string& text) {
        test::CollectSink sink;
        EXPECT_TRUE(decodePicture(bytes(text), sink, 32, 32).ok()) << text;
        std::vector<std::uint32_t> pixels;
        for (const Rgba p : sink.pixels) pixels.push_back(test::argb(p));
        return pixels;
    };
    const std::string head = R"x(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32">)x";
    const auto solid = drawn(head + circle + "/></svg>");
    const std::string dashed[] = {
        head + circle + R"x( stroke-dasharray="4 4"/></svg>)x",
        head + circle + R"x( style="stroke-dasharray: 4 4 !important"/></svg>)x",
        head + "<style>circle { stroke-dasharray: 4 4 !important }</style>" + circle + "/></svg>",
    };
    for (const std::string& text : dashed) EXPECT_EQ(drawn(text), solid) << text;
}

TEST(Svg, PictureBoxDrawsItLikeAnyPicture) {
    if (!svgSupported()) GTEST_SKIP() << "no SVG renderer in this build";
    // Stretched into the 128x128 box over the background, as the program
    // shows every picture: red, and half-transparent blue over grey.
    const Rendering box = renderPicture(bytes(kHalves), 128, 128, Rgb{200, 200, 200});
    ASSERT_TRUE(box.ok()) << box.error;
    EXPECT_EQ(sniffFormat(bytes(kHalves)), PictureFormat::Svg);
    const Rgb left = box.value.pixel(10, 100), right = box.value.pixel(120, 5);
    EXPECT_EQ((std::array<int, 3>{left.r, left.g, left.b}), (std::array<int, 3>{255, 0, 0}));
    EXPECT_NEAR(right.r, 100, 1);
    EXPECT_NEAR(right.g, 100, 1);
    EXPECT_NEAR(right.b, 227, 1);
}

TEST(Svg, RefusesWhatCannotBeReadWithAReason) {
    if (!svgSupported()) GTEST_SKIP() << "no SVG renderer in this build";
    const std::string table[] = {
        kSvg + "><rect",                                                   // cut short
        kSvg + R"x(><rect width="1" height="1"></svg>)x",                    // tags that do not match
        kSvg + R"x( width="0" height="0"/>)x",                                // nothing to draw
        kSvg + R"x( width="100000" height="1"/>)x",                        // proportions no picture has
    };
    for (const std::string& text : table) {
        test::CollectSink sink;
        const Status refused = decodePicture(bytes(text), sink, 16, 16);
        EXPECT_FALSE(refused.ok()) << text;
        EXPECT_TRUE(refused.error.starts_with("svg: ")) << refused.error;
    }
}

}  // namespace
}  // namespace yz::imaging
