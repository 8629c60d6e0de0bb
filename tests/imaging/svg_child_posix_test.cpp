// SVG drawn in a child process: exactly what librsvg draws in this process,
// stopped when a document's drawing costs too much, and a child that
// finished or refused a document ready for the next.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <string>
#include <utility>
#include <vector>

#include "imaging/collect_sink.h"
#include "imaging/svg.h"
#include "imaging/svg_child_protocol.h"
#include "svg_drawing/svg_drawing.h"

namespace yz::imaging {
namespace {

ByteBuffer bytes(const std::string& text) { return ByteBuffer(text.begin(), text.end()); }

const std::string kSvg = R"x(<svg xmlns="http://www.w3.org/2000/svg")x";

// Left half red, right half half-transparent blue, in a 20x10 document.
const std::string kHalves = kSvg + R"x( width="20" height="10">
<rect width="10" height="10" fill="#ff0000"/><rect x="10" width="10" height="10" fill="#0000ff" fill-opacity="0.5"/>
</svg>)x";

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

// The one line a user is given when the child stopped: the limit it passed,
// or librsvg's own first word on why, never a limit it did not reach.
TEST(Svg, AStoppedChildIsToldByWhatStoppedIt) {
    const auto signalled = [](int signal) { return signal & 0x7F; };  // as waitpid reports a signal
    const std::string panic =
        "thread 'main' panicked at 'called `Option::unwrap()` on a `None` value', src/filters/mod.rs:12:5\n"
        "note: run with `RUST_BACKTRACE=1` environment variable to display a backtrace\n";
    const std::string warned = "\n(process:7): Pango-WARNING **: 01:02:03.456: couldn't load font \"x\"\n" + panic;
    struct Case {
        svg_child::Ending ending;
        std::string said;
    };
    const Case table[] = {
        {{false, signalled(SIGABRT), 57u << 20, panic},
         "svg: librsvg stopped: thread 'main' panicked at 'called `Option::unwrap()` on a `None` value', "
         "src/filters/mod.rs:12:5"},
        {{false, signalled(SIGABRT), 57u << 20, warned},
         "svg: librsvg stopped: thread 'main' panicked at 'called `Option::unwrap()` on a `None` value', "
         "src/filters/mod.rs:12:5"},
        {{false, signalled(SIGABRT), 250u << 20, "memory allocation of 67108864 bytes failed\n"},
         "svg: drawing it needs more than 256 MiB of memory (librsvg: memory allocation of 67108864 bytes failed)"},
        {{false, signalled(SIGPROF), 40u << 20, ""},
         "svg: drawing it takes more than " + std::string(svg_child::kSanitized ? "6.0" : "1.5") +
             " s of processor time, out of all proportion to an icon"},
        {{false, signalled(SIGALRM), 40u << 20, ""}, "svg: its drawing took longer than 60 s"},
        {{true, signalled(SIGKILL), 40u << 20, ""}, "svg: its drawing took longer than 60 s"},
        {{false, signalled(SIGSEGV), 57u << 20, ""}, "svg: its drawing stopped (segmentation fault) after using 57 MiB of memory"},
        {{false, 1 << 8, 20u << 20, "\x1b[31mGLib: bad\x07 thing\n"}, "svg: librsvg stopped: [31mGLib: bad thing"},
        {{false, 0, 20u << 20, ""}, "svg: its drawing stopped without finishing"},
    };
    for (const Case& c : table) EXPECT_EQ(svg_child::whyTheChildStopped(c.ending), c.said) << c.ending.said;
    // A long line is cut, never in the middle of a character.
    const std::string said = svg_child::whyTheChildStopped({false, signalled(SIGABRT), 0, std::string(300, 'x') + "\xE2\x80\x94"});
    EXPECT_LT(said.size(), 300u);
    EXPECT_TRUE(said.ends_with("x...")) << said;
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

// The children this process started, from /proc: their parent is us.
std::vector<pid_t> ownChildren() {
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (name) state ppid …, where the name may hold spaces.
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == getpid()) children.push_back(static_cast<pid_t>(std::stoi(entry.path().filename().string())));
    }
    return children;
}

TEST(Svg, AChildThatEndedWhileItWaitedIsReplaced) {
    {
        auto first = SvgDocument::load(bytes(kHalves));
        ASSERT_TRUE(first.ok()) << first.error;
    }
    const std::vector<pid_t> waiting = ownChildren();
    ASSERT_FALSE(waiting.empty());
    for (const pid_t child : waiting) kill(child, SIGKILL);
    // Until each has ended (a zombie, which its parent has still to reap).
    for (const pid_t child : waiting)
        for (int tries = 0; tries < 2000; ++tries) {
            std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
            std::string line;
            std::getline(stat, line);
            const std::size_t close = line.rfind(')');
            if (close == std::string::npos || line.substr(close + 2, 1) == "Z") break;
            usleep(1000);
        }
    auto next = SvgDocument::load(bytes(kHalves));
    ASSERT_TRUE(next.ok()) << next.error;
    EXPECT_EQ(drawnBy(*next.value, 2, 1).size(), 2u);
}

}  // namespace
}  // namespace yz::imaging
