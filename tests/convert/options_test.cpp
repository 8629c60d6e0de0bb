// The converter's command line: defaults, every option, and refusals.

#include <gtest/gtest.h>

#include "convert/options.h"

namespace yz::convert {
namespace {

// Wraps parseArguments so each test can pass a braced list; the list is taken by value and handed
// on unchanged.
ParsedOptions parse(std::vector<std::string> args) { return parseArguments(args); }

// With only -o and one picture, every setting must keep its start-up value; jobs is checked only
// for being at least one, not for a fixed count.
TEST(ConvertOptions, DefaultsAreTheProgramsStartUpValues) {
    const ParsedOptions parsed = parse({"-o", "out.ico", "in.jpg"});
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    const IconSettings& s = parsed.value.settings;
    EXPECT_EQ(s.size, 48);
    EXPECT_EQ(s.tolerance, 35);
    EXPECT_EQ(s.keying, Keying::Default);
    EXPECT_TRUE(s.sizes.empty());
    EXPECT_EQ(s.fit, Fit::Stretch);
    EXPECT_EQ(s.background, (imaging::Rgb{0xF0, 0xF0, 0xF0}));
    EXPECT_EQ(parsed.value.output, "out.ico");
    EXPECT_GE(parsed.value.jobs, 1);
    EXPECT_EQ(parsed.value.pictures, std::vector<std::string>{"in.jpg"});
}

// Mixes every spelling at once: a value in the next argument (--size 16), after = (--tolerance=0),
// and glued to a short option (-oicons); pictures may sit before, between and after options, and
// everything after -- is a picture even when it starts with a dash.
TEST(ConvertOptions, EveryOptionInBothSpellings) {
    const ParsedOptions parsed = parse({"a.bmp", "--size", "16", "--tolerance=0", "--key", "#FF8001",
                                        "--background=00ff7F", "b.gif", "-oicons", "--jobs", "3", "--", "-c.pcx"});
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    const Options& o = parsed.value;
    EXPECT_EQ(o.settings.size, 16);
    EXPECT_EQ(o.settings.tolerance, 0);
    EXPECT_EQ(o.settings.keying, Keying::Colour);
    // The key is kept blue, green, red, as the icon's pixels are.
    EXPECT_EQ(o.settings.key, (icon::KeyColour{0x01, 0x80, 0xFF}));
    // Unlike the key, the background keeps red, green, blue order, and hex digits are read in
    // either case: "00ff7F" gives {0x00, 0xFF, 0x7F}.
    EXPECT_EQ(o.settings.background, (imaging::Rgb{0x00, 0xFF, 0x7F}));
    EXPECT_EQ(o.output, "icons");
    EXPECT_EQ(o.jobs, 3);
    EXPECT_EQ(o.pictures, (std::vector<std::string>{"a.bmp", "b.gif", "-c.pcx"}));
}

// The last --key wins, and auto yields Keying::Automatic, which is a different value from the
// Keying::Default an untouched command line leaves.
TEST(ConvertOptions, KeyAutoAfterAColourTurnsTheAutomaticKeyBackOn) {
    const ParsedOptions parsed = parse({"--key", "000000", "--key", "auto", "-o", "x", "y"});
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed.value.settings.keying, Keying::Automatic);
}

// Any non-default --fit, --key none or edges, --soft-edges, or an explicit size makes an explicit
// list, {48} when no size is given; stretch with auto keying leaves the list empty.
TEST(ConvertOptions, SizesFitAndKeyNoneDrawEachSizeStraightFromThePicture) {
    const std::vector<std::pair<std::vector<std::string>, std::vector<int>>> table{
        {{"--sizes", "16,24,32,48,64,128,256"}, {16, 24, 32, 48, 64, 128, 256}},
        {{"--sizes=256,1"}, {256, 1}},
        {{"--fit", "pad"}, {48}},
        {{"--size", "16", "--fit", "crop"}, {16}},
        {{"--key", "none", "--size", "16"}, {16}},
        {{"--fit", "stretch", "--key", "auto"}, {}},  // the program's own icon
        // Smallest first whatever the order Windows lists them in.
        {{"--sizes", "windows"}, {16, 20, 24, 32, 40, 48, 64, 256}},
        {{"--key", "edges"}, {48}},
        {{"--size", "16", "--soft-edges"}, {16}},
    };
    // The structured binding copies each row, so appending -o and the picture never changes the
    // table itself.
    for (auto [args, sizes] : table) {
        args.insert(args.end(), {"-o", "x.ico", "y.png"});
        const ParsedOptions parsed = parseArguments(args);
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        // The first two arguments are printed on failure so the failing row can be told apart.
        EXPECT_EQ(parsed.value.settings.sizes, sizes) << args[0] << " " << args[1];
    }
    // The table above looks only at sizes; these lines check the fit, keying and soft-edge values
    // the same options set.
    EXPECT_EQ(parse({"--fit", "crop", "-o", "x", "y"}).value.settings.fit, Fit::Crop);
    EXPECT_EQ(parse({"--key", "none", "-o", "x", "y"}).value.settings.keying, Keying::None);
    EXPECT_EQ(parse({"--key", "edges", "-o", "x", "y"}).value.settings.keying, Keying::Edges);
    EXPECT_TRUE(parse({"--soft-edges", "-o", "x", "y"}).value.settings.softEdges);
    EXPECT_FALSE(parse({"-o", "x", "y"}).value.settings.softEdges);
}

// --check needs no -o, and its icon names are collected in pictures; --preview only records the
// sheet's name here.
TEST(ConvertOptions, CheckTakesIconsAndNoOutput) {
    const ParsedOptions parsed = parse({"--check", "a.ico", "b.cur"});
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    EXPECT_TRUE(parsed.value.check);
    EXPECT_EQ(parsed.value.pictures, (std::vector<std::string>{"a.ico", "b.cur"}));
    const ParsedOptions preview = parse({"--preview", "sheet.png", "-o", "x.ico", "y.png"});
    ASSERT_TRUE(preview.ok()) << preview.error;
    EXPECT_EQ(preview.value.preview, "sheet.png");
}

// Zero means no cap below the format's own; the refusals table shows 1073741825 refused, one past
// the figure the help text names.
TEST(ConvertOptions, MaxPixelsIsTheFormatsLimitUnlessLower) {
    EXPECT_EQ(parse({"-o", "x.ico", "y.png"}).value.maxPixels, 0u);
    const ParsedOptions capped = parse({"--max-pixels", "1000000", "-o", "x.ico", "y.png"});
    ASSERT_TRUE(capped.ok()) << capped.error;
    EXPECT_EQ(capped.value.maxPixels, 1000000u);
}

// Each is accepted without -o or a picture; only the flag is read here, not ok().
TEST(ConvertOptions, HelpAndVersionNeedNothingElse) {
    EXPECT_TRUE(parse({"--help"}).value.help);
    EXPECT_TRUE(parse({"-h"}).value.help);
    EXPECT_TRUE(parse({"--version"}).value.version);
}

// The \\033 needle is a literal backslash followed by 033, the escaped form names are printed in.
TEST(ConvertOptions, HelpNamesEveryOptionAndItsDefault) {
    const std::string help = helpText("yzicon-convert");
    for (const char* needle : {"--size 48|16", "(default 48)", "--sizes LIST", "--fit stretch|pad|crop",
                               "(default)", "--tolerance 0..100", "(default 35)", "--key auto|edges|none|RRGGBB", "--soft-edges", "--preview SHEET.png", "--check ICON...",
                               "16,20,24,32,40,48,64,256",
                               "(default auto", "NAME-2.ico", "standard input", "\\033", "--background RRGGBB", "(default F0F0F0",
                               "--jobs N", "--max-pixels N", "1073741824", "-o, --output", "--help", "--version",
                               "Exit status"})
        EXPECT_NE(help.find(needle), std::string::npos) << needle;
}

// One refused command line and a piece of text its error must contain.
struct Refusal {
    std::vector<std::string> args;
    std::string mentions;  // the error names what was wrong
};

class ConvertOptionsRefused : public testing::TestWithParam<Refusal> {};

// Only a substring is checked, so the wording around it can change; most rows expect the offending
// value quoted in single quotes.
TEST_P(ConvertOptionsRefused, WithAMessageNamingTheProblem) {
    const ParsedOptions parsed = parseArguments(GetParam().args);
    EXPECT_FALSE(parsed.ok());
    EXPECT_NE(parsed.error.find(GetParam().mentions), std::string::npos) << parsed.error;
}

// Worth knowing: --size accepts only 48 or 16, so 32 is refused; an option that needs a value
// swallows a following -o and refuses it as the value; --sizes refuses 0, 257, an empty or
// trailing item, a repeat, and "Windows" spelled with a capital; --size and --sizes cannot be
// given together; a preview needs a single picture and a file -o, neither a folder nor "-".
INSTANTIATE_TEST_SUITE_P(
    Table, ConvertOptionsRefused,
    testing::Values(Refusal{{}, "no picture"}, Refusal{{"-o", "x.ico"}, "no picture"},
                    Refusal{{"in.jpg"}, "no output"}, Refusal{{"-o", "a", "-o", "b", "in"}, "more than once"},
                    Refusal{{"--size", "32", "-o", "x", "y"}, "'32'"},
                    Refusal{{"--size", "48px", "-o", "x", "y"}, "'48px'"},
                    Refusal{{"--size", "-o", "x", "y"}, "'-o'"},
                    Refusal{{"--tolerance", "101", "-o", "x", "y"}, "'101'"},
                    Refusal{{"--tolerance", "-1", "-o", "x", "y"}, "'-1'"},
                    Refusal{{"--tolerance=", "-o", "x", "y"}, "''"},
                    Refusal{{"--key", "FFFFF", "-o", "x", "y"}, "'FFFFF'"},
                    Refusal{{"--key", "GG0000", "-o", "x", "y"}, "'GG0000'"},
                    Refusal{{"--background", "auto", "-o", "x", "y"}, "'auto'"},
                    Refusal{{"--background", "-o", "x", "y"}, "--background"},
                    Refusal{{"--jobs", "0", "-o", "x", "y"}, "'0'"},
                    Refusal{{"--max-pixels", "0", "-o", "x", "y"}, "'0'"},
                    Refusal{{"--max-pixels", "-5", "-o", "x", "y"}, "'-5'"},
                    Refusal{{"--max-pixels", "1073741825", "-o", "x", "y"}, "'1073741825'"},
                    Refusal{{"-o", "x", "y", "--tolerance"}, "--tolerance needs a value"},
                    Refusal{{"--sise", "16", "-o", "x", "y"}, "'--sise'"},
                    Refusal{{"-x", "-o", "x", "y"}, "'-x'"},
                    Refusal{{"--sizes", "0", "-o", "x", "y"}, "'0'"},
                    Refusal{{"--sizes", "16,,32", "-o", "x", "y"}, "'16,,32'"},
                    Refusal{{"--sizes", "16,257", "-o", "x", "y"}, "'16,257'"},
                    Refusal{{"--sizes", "16,", "-o", "x", "y"}, "'16,'"},
                    Refusal{{"--sizes", "32,16,32", "-o", "x", "y"}, "32 twice"},
                    Refusal{{"--size", "16", "--sizes", "16", "-o", "x", "y"}, "together"},
                    Refusal{{"--fit", "fill", "-o", "x", "y"}, "'fill'"},
                    Refusal{{"--key", "edge", "-o", "x", "y"}, "'edge'"},
                    Refusal{{"--sizes", "Windows", "-o", "x", "y"}, "'Windows'"},
                    Refusal{{"--check"}, "at least one icon"},
                    Refusal{{"--check", "-o", "x", "y.ico"}, "no -o"},
                    Refusal{{"--preview", "s.png", "-o", "d/", "a.png", "b.png"}, "one picture"},
                    Refusal{{"--preview", "s.png", "-o", "-", "a.png"}, "one picture"},
                    Refusal{{"--preview=", "-o", "x", "y"}, "--preview needs"}));

}  // namespace
}  // namespace yz::convert
