// SVG: recognised by its content, refused before parsing when it would cost
// out of proportion to the file, drawn at exactly the size asked for, in a
// child process that is stopped when the drawing costs too much.
// A build without librsvg refuses every SVG and says why.

#include <gtest/gtest.h>

#include <signal.h>

#include <array>
#include <string>

#include "imaging/collect_sink.h"
#include "imaging/decoders.h"
#include "imaging/render.h"
#include "imaging/svg.h"
#include "imaging/svg_drawing.h"

namespace yz::imaging {
namespace {

ByteBuffer bytes(const std::string& text) { return ByteBuffer(text.begin(), text.end()); }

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

std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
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

// Circles of huge radius, stroked: one element each, so no budget of
// elements sees them, but cairo flattens each into curves that follow its
// radius, and ten took 7 s for the sizes of a macOS icon.
std::string hugeCircles(int count) {
    std::string text = kSvg + R"x( width="64" height="64">)x";
    for (int i = 1; i <= count; ++i)
        text += R"x(<circle cx="32" cy="32" r="1e9" fill="none" stroke="#000" stroke-width=")x" + std::to_string(i) +
                R"x("/>)x";
    return text + "</svg>";
}

std::vector<std::uint32_t> drawnBy(const auto& document, int width, int height) {
    test::CollectSink sink;
    const Status drawn = document.render(width, height, sink);
    EXPECT_TRUE(drawn.ok()) << drawn.error;
    std::vector<std::uint32_t> pixels;
    for (const Rgba p : sink.pixels) pixels.push_back(test::argb(p));
    return pixels;
}

TEST(Svg, TheChildDrawsWhatTheDrawingInThisProcessDraws) {
    if (!svgSupported()) GTEST_SKIP() << "no SVG renderer in this build";
    const ByteBuffer file = bytes(kHalves);
    auto child = SvgDocument::load(file);
    auto here = SvgDrawing::load(file);
    ASSERT_TRUE(child.ok()) << child.error;
    ASSERT_TRUE(here.ok()) << here.error;
    EXPECT_EQ(child.value->width(), here.value->width());
    EXPECT_EQ(child.value->height(), here.value->height());
    for (const auto& [width, height] : {std::pair{1, 1}, {16, 16}, {20, 10}, {333, 7}, {1024, 1024}})
        EXPECT_EQ(drawnBy(*child.value, width, height), drawnBy(*here.value, width, height)) << width << "x" << height;
    // A size no picture has is refused here, and the child still answers.
    test::CollectSink sink;
    EXPECT_FALSE(child.value->render(0, 5, sink).ok());
    EXPECT_EQ(drawnBy(*child.value, 2, 1).size(), 2u);
}

TEST(Svg, DrawingThatCostsTooMuchIsStoppedAndTheDocumentRefused) {
    if (!svgSupported()) GTEST_SKIP() << "no SVG renderer in this build";
    // The limit is the child's own: a caller that blocks or ignores the
    // signals it is told by does not lift it.
    struct sigaction ignore {}, before{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPROF, &ignore, &before);
    sigset_t blocked, old;
    sigemptyset(&blocked);
    for (const int s : {SIGPROF, SIGXCPU, SIGALRM}) sigaddset(&blocked, s);
    pthread_sigmask(SIG_BLOCK, &blocked, &old);
    {
        // About a second at 1024 here: the document's time runs out at
        // the second drawing, or a few later in the slower sanitizer
        // builds, whose limit is longer.
        auto document = SvgDocument::load(bytes(hugeCircles(40)));
        ASSERT_TRUE(document.ok()) << document.error;
        Status stopped;
        int drawings = 0;
        for (; drawings < 30 && stopped.ok(); ++drawings) {
            test::CollectSink sink;
            stopped = document.value->render(1024, 1024, sink);
            if (!stopped.ok()) {
                EXPECT_TRUE(sink.pixels.empty());
            }
        }
        ASSERT_FALSE(stopped.ok()) << "drawn " << drawings << " times";
        EXPECT_NE(stopped.error.find("processor time"), std::string::npos) << stopped.error;
        // The child is gone; every later size says the same.
        test::CollectSink sink;
        const Status again = document.value->render(16, 16, sink);
        EXPECT_EQ(again.error, stopped.error);
    }
    // The next document gets a child of its own, with its own time.
    auto next = SvgDocument::load(bytes(kHalves));
    ASSERT_TRUE(next.ok()) << next.error;
    EXPECT_EQ(drawnBy(*next.value, 2, 1).size(), 2u);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    sigaction(SIGPROF, &before, nullptr);
}

TEST(Svg, OneChildServesDocumentAfterDocument) {
    if (!svgSupported()) GTEST_SKIP() << "no SVG renderer in this build";
    auto here = SvgDrawing::load(bytes(kHalves));
    ASSERT_TRUE(here.ok()) << here.error;
    const auto expected = drawnBy(*here.value, 20, 10);
    // Drawn, refused, and drawn again: a refusal leaves the child that
    // gave it ready for the next document, and so does a finished one.
    for (const std::string& text : {kHalves, kSvg + "><rect", kHalves, kSvg + R"x( width="0" height="0"/>)x", kHalves}) {
        auto document = SvgDocument::load(bytes(text));
        if (text == kHalves) {
            ASSERT_TRUE(document.ok()) << document.error;
            EXPECT_EQ(drawnBy(*document.value, 20, 10), expected);
        } else {
            EXPECT_FALSE(document.ok());
            EXPECT_TRUE(document.error.starts_with("svg: ")) << document.error;
        }
    }
    // Several documents open at once each have a child.
    auto first = SvgDocument::load(bytes(kHalves)), second = SvgDocument::load(bytes(kHalves));
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(drawnBy(*first.value, 20, 10), expected);
    EXPECT_EQ(drawnBy(*second.value, 20, 10), expected);
}

}  // namespace
}  // namespace yz::imaging
