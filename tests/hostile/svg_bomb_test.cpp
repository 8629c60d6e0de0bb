// Hostile SVGs: nesting, entity expansion, enormous canvases, references to
// files and the network, a gradient of a million stops, references that
// multiply. Each is converted into a macOS icon (seven sizes up to 1024, the
// most drawing any output asks for) in a child process whose peak memory
// and processor time are measured from outside, as for the other hostile
// pictures; each must be refused with a message or drawn, within 96 MiB and
// 2 s, and nothing outside the file may be opened or fetched.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "hostile/child_run.h"
#include "imaging/decoders.h"
#include "imaging/svg.h"

namespace {

namespace fs = std::filesystem;

using yz::test::Outcome;

// Under the sanitizer librsvg's own allocations, thousands for a document
// of thousands of elements, go through the sanitizer's allocator too, which
// pads each: the 9000 elements drawn there cost some 60 MiB more.
constexpr long kPeakLimitKib = (yz::test::kSanitized ? 160 : 96) * 1024;
constexpr double kCpuLimitSeconds = 2.0;

std::string repeated(const std::string& piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

const std::string kHead =
    R"x(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="64" height="64">)x";

enum class Verdict { Draws, Refused, Either };

// A document as text before, a piece repeated, and text after: written out
// piece by piece, so that the test never holds a large file in memory (the
// child it forks starts with the test's memory, which the kernel counts in
// the child's peak).
struct Document {
    std::string head;
    std::string piece;
    std::size_t times = 0;
    std::string tail;
};

// A document written as it is.
Document whole(std::string text) { return {std::move(text), {}, 0, {}}; }

struct HostileSvg {
    const char* name;
    Document (*make)();
    Verdict verdict;
    // Refused, the reason holds this (before drawing: the budget's words).
    const char* reason = nullptr;
};

// A chain of `levels` groups, each using the one before twice: 2^levels
// rectangles drawn from a few hundred bytes, its ids and references spelled
// as character references, which the parser decodes.
Document spelledUseChain(int levels) {
    std::string doc = kHead + R"x(<defs><rect id="&#97;0" width="1" height="1"/>)x";
    for (int i = 1; i <= levels; ++i) {
        const std::string use = "<use xlink:href=\"&#35;&#x61;" + std::to_string(i - 1) + "\"/>";
        doc += "<g id=\"&#97;" + std::to_string(i) + "\">" + use + use + "</g>";
    }
    return whole(doc + "</defs><use xlink:href=\"&#35;a" + std::to_string(levels) + "\"/></svg>");
}

const HostileSvg kHostile[] = {
    {"sane", [] { return whole(kHead + R"x(<circle cx="32" cy="32" r="30" fill="#2980b9"/></svg>)x"); },
     Verdict::Draws},
    {"nesting_100000", [] { return Document{kHead, "<g>", 100000, repeated("</g>", 100000) + "</svg>"}; },
     Verdict::Refused},
    {"nesting_300_svg_elements",
     [] { return Document{kHead, "<svg><g>", 150, repeated("</g></svg>", 150) + "</svg>"}; }, Verdict::Refused},
    {"billion_laughs",
     [] {
         std::string doc = "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [\n<!ENTITY l0 \"lol\">\n";
         for (int i = 1; i <= 9; ++i)
             doc += "<!ENTITY l" + std::to_string(i) + " \"" + repeated("&l" + std::to_string(i - 1) + ";", 10) +
                    "\">\n";
         return whole(doc + "]>\n" + kHead + "<text y=\"20\">&l9;</text></svg>");
     },
     Verdict::Refused},
    {"canvas_1e9_square",
     [] {
         return whole(R"x(<svg xmlns="http://www.w3.org/2000/svg" width="1000000000" height="1000000000">)x"
                      R"x(<rect width="1000000000" height="500000000" fill="#c0392b"/></svg>)x");
     },
     Verdict::Either},
    {"canvas_1e38_viewbox",
     [] {
         return whole(R"x(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1e38 1e38">)x"
                      R"x(<circle cx="5e37" cy="5e37" r="4e37" fill="#c0392b"/></svg>)x");
     },
     Verdict::Either},
    {"canvas_65535_by_1",
     [] { return whole(R"x(<svg xmlns="http://www.w3.org/2000/svg" width="65535" height="1"/>)x"); },
     Verdict::Either},
    {"gradient_1000000_stops",
     [] {
         return Document{kHead + "<linearGradient id=\"g\">", R"x(<stop offset=".5" stop-color="#f00"/>)x", 1000000,
                         R"x(</linearGradient><rect width="64" height="64" fill="url(#g)"/></svg>)x"};
     },
     Verdict::Refused},
    {"gradient_9000_stops",
     [] {
         return Document{kHead + "<linearGradient id=\"g\">", R"x(<stop offset=".5" stop-color="#f00"/>)x", 9000,
                         R"x(</linearGradient><rect width="64" height="64" fill="url(#g)"/></svg>)x"};
     },
     Verdict::Either},
    {"use_multiplying",
     [] {
         std::string doc = kHead + R"x(<defs><rect id="a0" width="1" height="1"/>)x";
         for (int i = 1; i <= 10; ++i)
             doc += "<g id=\"a" + std::to_string(i) + "\">" +
                    repeated("<use xlink:href=\"#a" + std::to_string(i - 1) + "\"/>", 10) + "</g>";
         return whole(doc + R"x(</defs><use xlink:href="#a10"/></svg>)x");
     },
     Verdict::Refused},
    {"blur_over_everything_200_times",
     [] {
         return Document{kHead + R"x(<filter id="f" x="-1000%" y="-1000%" width="3000%" height="3000%">)x"
                                 R"x(<feGaussianBlur stdDeviation="1000"/></filter>)x",
                         R"x(<rect width="64" height="64" fill="red" filter="url(#f)"/>)x", 200, "</svg>"};
     },
     Verdict::Refused},
    {"rects_9000",
     [] {
         return Document{kHead, R"x(<rect x="1" y="2" width="30" height="20" fill="#123456"/>)x", 9000, "</svg>"};
     },
     Verdict::Draws},
    // Dashes along a circle far larger than the picture: cairo would lay out
    // every dash (about a gigabyte and a second at each size).
    {"dashed_huge_circle",
     [] {
         return whole(kHead +
                      R"x(<circle cx="32" cy="32" r="3e7" fill="none" stroke="#000" stroke-dasharray="0.3 0.3"/></svg>)x");
     },
     Verdict::Draws},
    // Stroked circles of huge radius: cairo flattens each into curves that
    // follow the radius (ten took 7 s for these sizes before the drawing
    // was held to its processor time).
    {"stroked_huge_circles_40",
     [] {
         return Document{kHead, R"x(<circle cx="32" cy="32" r="1e9" fill="none" stroke="#000" stroke-width="3"/>)x",
                         40, "</svg>"};
     },
     Verdict::Either},
    // Groups drawn with opacity each need a surface of the whole picture.
    {"opacity_groups_200_deep",
     [] { return Document{kHead, R"x(<g opacity="0.99">)x", 200, R"x(<rect width="64" height="64"/>)x" + repeated("</g>", 200) + "</svg>"}; },
     Verdict::Either},
    {"use_chain_2e30_spelled_by_references", [] { return spelledUseChain(30); }, Verdict::Refused,
     "would cost more than"},
    // A pattern of a hundred elements, given by a style sheet's class to a
    // thousand rectangles.
    {"pattern_fanned_out_by_class",
     [] {
         return Document{kHead + R"x(<style>.p { fill: url(#p) }</style><pattern id="p" width="2" height="2" patternUnits="userSpaceOnUse">)x" +
                             repeated(R"x(<circle cx="1" cy="1" r="1" stroke="#000" stroke-width="0.1"/>)x", 100) +
                             "</pattern>",
                         R"x(<rect class="p" width="64" height="64"/>)x", 1000, "</svg>"};
     },
     Verdict::Refused, "would cost more than"},
    // A marker of a hundred elements at each of ten thousand vertices.
    {"markers_on_every_vertex",
     [] {
         return Document{kHead + R"x(<marker id="m" markerWidth="9" markerHeight="9">)x" +
                             repeated(R"x(<circle cx="4" cy="4" r="3" fill="#000"/>)x", 100) +
                             R"x(</marker><path marker-mid="url(#m)" fill="none" stroke="#000" d="M0 0)x",
                         " L64 64 L0 64", 5000, R"x("/></svg>)x"};
     },
     Verdict::Refused, "would cost more than"},
    // The dashed circle of huge radius again, inside an SVG image of the
    // document, where the document's own rules would not reach it.
    {"dashes_in_nested_data_svg",
     [] {
         return whole(kHead +
                      R"x(<image width="64" height="64" href="data:image/svg+xml;utf8,&lt;svg xmlns='http://www.w3.org/2000/svg' )x"
                      R"x(width='64' height='64'>&lt;circle cx='32' cy='32' r='3e7' fill='none' stroke='%23000' )x"
                      R"x(stroke-dasharray='0.3 0.3'/>&lt;/svg>"/></svg>)x");
     },
     Verdict::Refused, "data: URL"},
};

class HostileSvgTest : public yz::test::ChildFolderTest<HostileSvg> {
protected:
    HostileSvgTest() : ChildFolderTest("yzicon-hostile-svg") {}
    void SetUp() override {
        if (!yz::imaging::svgSupported()) GTEST_SKIP() << "this build draws no SVG";
        ChildFolderTest::SetUp();
    }
    void write(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    }
};

void expectWithinBounds(const Outcome& out) { yz::test::expectWithinBounds(out, kPeakLimitKib, kCpuLimitSeconds); }

TEST_P(HostileSvgTest, RefusedOrDrawnWithinBounds) {
    const HostileSvg& hostile = GetParam();
    const fs::path picture = dir_ / (std::string(hostile.name) + ".svg"), icon = dir_ / "out.icns";
    {
        const Document document = hostile.make();
        std::ofstream out(picture, std::ios::binary);
        out << document.head;
        for (std::size_t i = 0; i < document.times; ++i) out << document.piece;
        out << document.tail;
    }
    const std::uintmax_t size = fs::file_size(picture);
    const Outcome out =
        yz::test::runMeasured({YZICON_CONVERTER, "-o", icon.string(), picture.string()}, dir_ / "stderr.txt");
    std::printf("[ svg bomb ] %-32s %9zu bytes  exit %d  cpu %5.2f s  peak %6ld KiB  %s\n", hostile.name,
                static_cast<std::size_t>(size), out.code, out.cpuSeconds, out.peakKib, out.firstLine().c_str());
    expectWithinBounds(out);
    if (out.code == 0) {
        EXPECT_NE(hostile.verdict, Verdict::Refused) << "drawn";
        EXPECT_TRUE(fs::exists(icon));
    } else {
        EXPECT_EQ(out.code, 1) << out.said;
        EXPECT_NE(hostile.verdict, Verdict::Draws) << out.said;
        EXPECT_NE(out.said.find(picture.filename().string() + ": "), std::string::npos) << out.said;
        // One line: nothing the drawing child wrote reaches the user.
        EXPECT_EQ(std::count(out.said.begin(), out.said.end(), '\n'), 1) << out.said;
        if (hostile.reason) {
            EXPECT_NE(out.said.find(hostile.reason), std::string::npos) << out.said;
        }
        EXPECT_FALSE(fs::exists(icon));
    }
}

// Each picture's drawing has limits of its own: copies of one document
// refused beside one another are refused for what stopped it alone, each
// in a line of its own.
TEST_F(HostileSvgTest, EachPictureIsToldItsOwnReasonWhateverRunsBeside) {
    constexpr int kCopies = 3;
    std::string circles = kHead;
    for (int i = 0; i < 40; ++i) circles += R"x(<circle cx="32" cy="32" r="1e9" fill="none" stroke="#000" stroke-width="3"/>)x";
    circles += "</svg>";
    for (int i = 0; i < kCopies; ++i) write(dir_ / ("copy" + std::to_string(i) + ".svg"), circles);
    const yz::test::Outcome alone = yz::test::runMeasured(
        {YZICON_CONVERTER, "-o", (dir_ / "alone.icns").string(), (dir_ / "copy0.svg").string()}, dir_ / "alone.txt");
    ASSERT_EQ(alone.code, 1) << alone.said;
    const std::string reason = alone.firstLine().substr(alone.firstLine().find(": svg: ") + 2);
    EXPECT_NE(reason.find("processor time"), std::string::npos) << alone.said;
    std::vector<std::string> args = {YZICON_CONVERTER, "--jobs", std::to_string(kCopies), "--format", "icns",
                                     "-o", (dir_ / "out").string() + "/"};
    for (int i = 0; i < kCopies; ++i) args.push_back((dir_ / ("copy" + std::to_string(i) + ".svg")).string());
    const std::string beside = yz::test::runMeasured(args, dir_ / "beside.txt").said;
    for (int i = 0; i < kCopies; ++i)
        EXPECT_NE(beside.find("copy" + std::to_string(i) + ".svg: " + reason + "\n"), std::string::npos) << beside;
    // A line for each, and the count.
    EXPECT_EQ(std::count(beside.begin(), beside.end(), '\n'), kCopies + 1) << beside;
}

INSTANTIATE_TEST_SUITE_P(Bombs, HostileSvgTest, testing::ValuesIn(kHostile),
                         [](const testing::TestParamInfo<HostileSvg>& info) { return std::string(info.param.name); });

// Every way an SVG can name another file or a server: the files it names lie
// in a folder watched for opens, the server is a socket listening on this
// machine. The converter must open neither, and draw nothing from them.
TEST_F(HostileSvgTest, ReadsNothingOutsideTheFile) {
    const fs::path outside = dir_ / "outside";
    fs::create_directory(outside);
    // A red 1x1 PNG and an SVG of red, which would show if they were drawn.
    const unsigned char redPng[] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 1,
                                    0, 0, 0, 1, 8, 2, 0, 0, 0, 0x90, 0x77, 0x53, 0xDE, 0, 0, 0, 12, 'I', 'D', 'A', 'T',
                                    0x08, 0xD7, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0x18,
                                    0xDD, 0x8D, 0xB0, 0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    write(outside / "red.png", std::string(std::begin(redPng), std::end(redPng)));
    write(outside / "red.svg", kHead + R"x(<rect id="r" width="64" height="64" fill="red"/></svg>)x");
    write(outside / "style.css", "rect { fill: red; }");
    write(outside / "text.txt", "outside");

    const int server = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(server, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(server, 8), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));

    const std::string o = outside.string();
    const std::string references =
        R"x(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )x"
        R"x(xmlns:xi="http://www.w3.org/2001/XInclude" width="64" height="64">)x"
        "<style>@import url(\"file://" + o + "/style.css\"); @import url(\"" + url + "/a.css\");</style>"
        "<image href=\"" + o + "/red.png\" width=\"64\" height=\"64\"/>"
        "<image xlink:href=\"file://" + o + "/red.png\" width=\"64\" height=\"64\"/>"
        "<image xlink:href=\"outside/red.png\" width=\"64\" height=\"64\"/>"
        "<image xlink:href=\"" + url + "/red.png\" width=\"64\" height=\"64\"/>"
        "<use xlink:href=\"outside/red.svg#r\"/><use xlink:href=\"file://" + o + "/red.svg#r\"/>"
        "<use xlink:href=\"" + url + "/red.svg#r\"/>"
        "<rect width=\"64\" height=\"64\" fill=\"url(file://" + o + "/red.svg#r)\"/>"
        "<text y=\"20\"><xi:include href=\"file://" + o + "/text.txt\" parse=\"text\"/></text>"
        "</svg>";
    const std::pair<const char*, std::string> documents[] = {
        {"references.svg", "<?xml version=\"1.0\"?>\n<?xml-stylesheet href=\"file://" + o + "/style.css\"?>\n" + references},
        {"entity.svg", "<!DOCTYPE svg [<!ENTITY outside SYSTEM \"file://" + o + "/text.txt\">]>\n" + kHead +
                           "<text y=\"20\">&outside;</text></svg>"},
        {"entity_from_server.svg", "<!DOCTYPE svg [<!ENTITY outside SYSTEM \"" + url + "/a.txt\">]>\n" + kHead +
                                       "<text y=\"20\">&outside;</text></svg>"},
    };
    for (const auto& [name, svg] : documents) {
        write(dir_ / name, svg);
        const int watch = inotify_init1(IN_NONBLOCK);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, outside.c_str(), IN_OPEN | IN_ACCESS), 0);
        const Outcome out = yz::test::runMeasured(
            {YZICON_CONVERTER, "--size", "64", "-o", (dir_ / "refs.png").string(), (dir_ / name).string()},
            dir_ / "stderr.txt");
        std::printf("[ svg refs ] %-24s exit %d  %s", name, out.code, out.said.empty() ? "\n" : out.said.c_str());
        expectWithinBounds(out);

        alignas(inotify_event) char events[4096];
        EXPECT_LT(read(watch, events, sizeof events), 0) << name << ": the converter opened a file it names";
        // The watch does see an open there.
        std::ifstream(outside / "text.txt").get();
        EXPECT_GT(read(watch, events, sizeof events), 0) << "the watch saw nothing";
        close(watch);
        const int client = accept(server, nullptr, nullptr);
        EXPECT_LT(client, 0) << name << ": the converter connected to " << url;
        if (client >= 0) close(client);

        // Refused, or drawn without a red pixel.
        if (out.code != 0) {
            EXPECT_NE(out.said.find(std::string(name) + ": "), std::string::npos) << out.said;
            continue;
        }
        std::ifstream in(dir_ / "refs.png", std::ios::binary);
        const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        struct Sink final : yz::imaging::RowSink {
            bool red = false;
            void begin(int, int) override {}
            void row(int, std::span<const yz::imaging::Rgba> pixels) override {
                for (const auto& p : pixels) red = red || (p.a > 0 && p.r > 128 && p.g < 64 && p.b < 64);
            }
        } sink;
        const yz::ByteView bytes(reinterpret_cast<const std::uint8_t*>(png.data()), png.size());
        ASSERT_TRUE(yz::imaging::decodePicture(bytes, sink).ok()) << name;
        EXPECT_FALSE(sink.red) << name << ": something outside the file was drawn";
    }
    // The references document itself is drawn: what it names is left out.
    EXPECT_TRUE(fs::exists(dir_ / "refs.png"));
    close(server);
}

}  // namespace
