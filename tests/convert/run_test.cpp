// The built yzicon-convert run as a user runs it: icons that an independent
// reader accepts, byte for byte the program's own generation, and failures
// that name the picture and leave no file behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "icon/program_icon.h"
#include "icon/source_box.h"
#include "support/run_converter.h"

#ifdef YZICON_HAVE_QT
#include <QImage>
#endif

namespace {

using namespace yz::test;

// The engine's path from picture to icon, step by step as the program's
// "生成" takes it with the hint hidden: what the source box shows, its
// reduction and keying. convert_like_program_test.cpp compares with the
// real window.
ByteBuffer programIcon(yz::ByteView picture, int size, int tolerance, bool automatic, yz::icon::KeyColour key,
                       yz::imaging::Rgb background = yz::icon::kButtonFace) {
    // sourceBoxRendering lays the picture on the given background, as the source box shows it.
    // This capture is what gets reduced and keyed.
    const auto capture = yz::icon::sourceBoxRendering(picture, background).value;
    // makeProgramIcon reduces the capture to size and keys it. programIconFile turns the pixels
    // into the icon file's bytes, which the tests compare with the converter's output byte for
    // byte.
    return yz::icon::programIconFile(size, yz::icon::makeProgramIcon(capture, size, key, tolerance, automatic).pixels);
}

// Tests run the built converter in a work folder through run, work and workFiles.
class ConvertRun : public InWorkFolder {
protected:
    // Writes the bytes under the work folder and returns the full path. Where the name holds a
    // subfolder, the tests create that folder first.
    fs::path put(const std::string& name, const ByteBuffer& bytes) const {
        writeBytes(work(name), bytes);
        return work(name);
    }
};

// ---------------------------------------------------------------------------
// Icons from the fixture, read back by Qt.

struct Setting {
    // Used by PrintTo and as the instantiated test's name suffix.
    const char* name;
    // Put before "-o square.ico square.bmp" on the command line.
    std::vector<std::string> options;
    // The icon's expected side, which also chooses the expected file size.
    int size;
    int cornerAlpha;  // the white surround
    int centreAlpha;  // the red square
};

// gtest shows the case by this name in failures instead of dumping the struct.
void PrintTo(const Setting& s, std::ostream* out) { *out << s.name; }

class ConvertRunSettings : public ConvertRun, public testing::WithParamInterface<Setting> {};

TEST_P(ConvertRunSettings, WritesTheIconTheProgramWould) {
    const Setting& s = GetParam();
    const ByteBuffer picture = redSquareOnWhite();
    put("square.bmp", picture);
    std::vector<std::string> args = s.options;
    args.insert(args.end(), {"-o", "square.ico", "square.bmp"});
    const Outcome r = run(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const ByteBuffer icon = bytesOf(work("square.ico"));
    // Only two sizes are tabled: 48 expects 9662 bytes, and any other size expects 1150.
    ASSERT_EQ(icon.size(), s.size == 48 ? 9662u : 1150u);

    yz::icon::KeyColour key;
    bool automatic = true;
    int tolerance = 35;
    // Rebuilds the engine's arguments from the option pairs, stepping by two. Without options,
    // tolerance 35 and automatic keying stand for the converter's defaults. {"--tolerance","0"}
    // sets tolerance to 0, and "--key" turns automatic off.
    for (std::size_t i = 0; i + 1 < s.options.size(); i += 2) {
        if (s.options[i] == "--tolerance") tolerance = std::stoi(s.options[i + 1]);
        if (s.options[i] == "--key") {
            automatic = false;
            key = {0, 0, 255};  // the table keys on red only
        }
    }
    // The file must equal the engine's bytes exactly, so this check holds even where Qt is not
    // built.
    EXPECT_EQ(icon, programIcon(picture, s.size, tolerance, automatic, key));

#ifdef YZICON_HAVE_QT
    QImage read;
    ASSERT_TRUE(read.load(QString::fromStdString(work("square.ico").string()), "ICO"));
    ASSERT_EQ(read.width(), s.size);
    ASSERT_EQ(read.height(), s.size);
    // The corners sample the white surround and the centre samples the square: (24,24) at size 48,
    // (8,8) at size 16.
    const QRgb corner = read.pixel(0, 0), farCorner = read.pixel(s.size - 1, s.size - 1);
    const QRgb centre = read.pixel(s.size / 2, s.size / 2);
    EXPECT_EQ(qAlpha(corner), s.cornerAlpha);
    EXPECT_EQ(qAlpha(farCorner), s.cornerAlpha);
    EXPECT_EQ(qAlpha(centre), s.centreAlpha);
    // Qt drops the colour of fully transparent pixels, so colours are
    // compared where the pixel is opaque (the byte comparison above covers
    // the rest).
    if (s.cornerAlpha == 255) {
        EXPECT_EQ(corner & 0xFFFFFF, 0xFFFFFFu);
    }
    if (s.centreAlpha == 255) {
        EXPECT_EQ(centre & 0xFFFFFF, 0xFF0000u);
    }
#else
    // Without Qt the case is reported as skipped, even though the byte comparison above has run.
    GTEST_SKIP() << "Qt is not built; the icon was checked against the program's own bytes only";
#endif
}

// Defaults key out the white, so the corner alpha is 0. Tolerance 0 keeps everything opaque.
// Keying on FF0000 makes the centre transparent and keeps the white opaque.
INSTANTIATE_TEST_SUITE_P(Table, ConvertRunSettings,
                         testing::Values(Setting{"Defaults", {}, 48, 0, 255},
                                         Setting{"Size16", {"--size", "16"}, 16, 0, 255},
                                         Setting{"ToleranceZeroKeepsAll", {"--tolerance", "0"}, 48, 255, 255},
                                         Setting{"KeyedOnRed", {"--key", "FF0000"}, 48, 255, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The same bytes as the program on real pictures of every format, at both sizes.
TEST_F(ConvertRun, EveryFormatGivesTheProgramsBytesAtBothSizes) {
    // YZICON_TESTDATA_DIR is fixed at build time. Without that folder the test is skipped rather
    // than failed.
    const fs::path data = YZICON_TESTDATA_DIR;
    if (!fs::is_directory(data)) GTEST_SKIP() << "no test pictures at " << data;
    // BMP, PCX, ICO, GIF and JPEG pictures, named relative to the data folder.
    const char* pictures[] = {
        "commons-imaging/bmp/1/Oregon Scientific DS6639 - DSC_0307 - small.bmp",
        "commons-imaging/pcx/1/Oregon Scientific DS6639 - DSC_0307 - small.pcx",
        "commons-imaging/ico/1/Oregon Scientific DS6639 - DSC_0307 - small.ico",
        "commons-imaging/gif/single/1/Oregon Scientific DS6639 - DSC_0307 - small.gif",
        "libjpeg-turbo/testorig.jpg",
        "wuffs/hippopotamus.regular.ico",
    };
    for (const char* name : pictures) {
        const ByteBuffer picture = bytesOf(data / name);
        for (int size : {48, 16}) {
            // Names the picture and size in any failure inside this iteration.
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(size));
            // The background 102030 replaces the default, so the comparison also covers how
            // --background reaches the engine. programIcon gets the same colour as
            // {0x10,0x20,0x30}.
            const Outcome r = run({"--size", std::to_string(size), "--background", "102030", "-o", "out.ico",
                               utf8(data / name)});
            ASSERT_EQ(r.exitCode, 0) << r.err;
            // Tolerance 35 and automatic keying mirror the converter's defaults, since no
            // --tolerance or --key is passed.
            EXPECT_EQ(bytesOf(work("out.ico")), programIcon(picture, size, 35, true, {}, {0x10, 0x20, 0x30}));
#ifdef YZICON_HAVE_QT
            QImage read;
            ASSERT_TRUE(read.load(QString::fromStdString(work("out.ico").string()), "ICO"));
            EXPECT_EQ(read.size(), QSize(size, size));
#endif
        }
    }
}

// ---------------------------------------------------------------------------
// Refusals and failures.

TEST_F(ConvertRun, BadOptionsExitWithTwoAndAMessage) {
    put("square.bmp", redSquareOnWhite());
    // Each row must be refused with exit 2: --size 32, a non-numeric tolerance, a key that is not
    // hex, an unknown option, no -o, and no picture.
    const std::vector<std::vector<std::string>> table{
        {"--size", "32", "-o", "x.ico", "square.bmp"},
        {"--tolerance", "abc", "-o", "x.ico", "square.bmp"},
        {"--key", "red", "-o", "x.ico", "square.bmp"},
        {"--frobnicate", "-o", "x.ico", "square.bmp"},
        {"square.bmp"},
        {"-o", "x.ico"},
    };
    for (const auto& args : table) {
        const Outcome r = run(args);
        // args[0] tells which row failed.
        EXPECT_EQ(r.exitCode, 2) << args[0];
        EXPECT_NE(r.err.find("yzicon-convert: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
        // A refusal writes nothing, so the folder still holds only the picture.
        EXPECT_EQ(workFiles(), std::vector<std::string>{"square.bmp"});
    }
}

TEST_F(ConvertRun, HelpAndVersionGoToStandardOutput) {
    const Outcome help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--tolerance 0..100"), std::string::npos);
    const Outcome version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // rfind with position 0 returns 0 only when the output starts with the prefix.
    EXPECT_EQ(version.out.rfind("yzicon-convert ", 0), 0u) << version.out;
}

TEST_F(ConvertRun, AnUnusablePictureNamesTheFileAndWritesNothing) {
    // Cut to 200 bytes, so the file starts like a BMP but its data runs short.
    ByteBuffer truncated = redSquareOnWhite();
    truncated.resize(200);
    put("truncated.bmp", truncated);
    put("notes.jpg", ByteBuffer{'h', 'e', 'l', 'l', 'o'});
    put("empty.bmp", {});
    // A folder named like a picture.
    fs::create_directory(work("folder.bmp"));
    // Short data, not a picture at all, an empty file, a folder, and a name that does not exist:
    // each must exit 1.
    for (const std::string name : {"truncated.bmp", "notes.jpg", "empty.bmp", "folder.bmp", "missing.bmp"}) {
        const Outcome r = run({"-o", "out.ico", name});
        EXPECT_EQ(r.exitCode, 1) << name;
        // The message starts with the tool's prefix and the name exactly as given.
        EXPECT_EQ(r.err.rfind("yzicon-convert: " + name + ": ", 0), 0u) << r.err;
        // Longer than the bare prefix, name and newline, so a reason follows the name.
        EXPECT_GT(r.err.size(), ("yzicon-convert: " + name + ": \n").size()) << "no reason given";
        EXPECT_FALSE(fs::exists(work("out.ico"))) << name;
    }
    // Everything left in the folder is listed, so out.ico or a leftover temporary file would show
    // here.
    EXPECT_EQ(workFiles(), (std::vector<std::string>{"empty.bmp", "folder.bmp", "notes.jpg", "truncated.bmp"}))
        << "a temporary file was left behind";
}

// A 1x1 grey PNG whose chunks and CRCs are all well formed, but whose image
// data is a zlib stream that does not inflate (its one deflate block has the
// reserved type): the file is damaged, and the message says so.
TEST_F(ConvertRun, ImageDataThatDoesNotInflateIsReportedAsADamagedFile) {
    const ByteBuffer png{
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A,  // signature
        0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,  // IHDR: 1x1, 8-bit grey
        0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00, 0x00, 0x00, 0x3A, 0x7E, 0x9B, 0x55,
        0x00, 0x00, 0x00, 0x08, 0x49, 0x44, 0x41, 0x54,  // IDAT: zlib header 78 9C, block 07 = final, type 3
        0x78, 0x9C, 0x07, 0x00, 0x00, 0x00, 0x00, 0x01, 0xD3, 0x97, 0xCB, 0xC4,
        0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,  // IEND
    };
    put("damaged.png", png);
    const Outcome r = run({"-o", "out.ico", "damaged.png"});
    EXPECT_EQ(r.exitCode, 1);
    // The whole message is fixed: prefix, file name, then the decoder's reason.
    EXPECT_EQ(r.err, "yzicon-convert: damaged.png: png: damaged: the image data does not inflate\n");
    EXPECT_FALSE(fs::exists(work("out.ico")));
}

TEST_F(ConvertRun, AFailedPictureLeavesAnExistingIconAsItWas) {
    put("notes.jpg", ByteBuffer{'h', 'i'});
    put("old.ico", ByteBuffer{'o', 'l', 'd'});
    // Exit 1, the failure of a picture, rather than 2 for bad options.
    EXPECT_EQ(run({"-o", "old.ico", "notes.jpg"}).exitCode, 1);
    EXPECT_EQ(slurp(work("old.ico")), "old");
}

// ---------------------------------------------------------------------------
// Batches.

TEST_F(ConvertRun, BatchConvertsTheGoodPicturesAndReportsTheBadOne) {
    // One picture under two names. two.jpg.bmp shows that only the last extension is replaced,
    // giving two.jpg.ico.
    const ByteBuffer picture = redSquareOnWhite();
    put("one.bmp", picture);
    put("two.jpg.bmp", picture);
    put("bad.bmp", ByteBuffer{'B', 'M', 0, 0});
    // Three at once, so that pictures finish out of order; the report still
    // follows the order given.
    const Outcome r = run({"--jobs", "3", "one.bmp", "bad.bmp", "two.jpg.bmp", "missing.jpg", "-o", "icons/new/"});
    // Exit 1 because two of the four pictures fail.
    EXPECT_EQ(r.exitCode, 1);
    // One line per bad picture and the count: no progress when stderr is no terminal.
    const auto second = r.err.find('\n') + 1;
    EXPECT_EQ(r.err.rfind("yzicon-convert: bad.bmp: ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find("yzicon-convert: missing.jpg: cannot open", second), second) << r.err;
    // The summary counts pictures given (4) against those converted (2).
    EXPECT_TRUE(r.err.ends_with("\nconverted 2 of 4 pictures\n")) << r.err;
    // Exactly three newlines: two failure lines and the summary, so no other line appears.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 3) << r.err;
    const ByteBuffer expected = programIcon(picture, 48, 35, true, {});
    EXPECT_EQ(bytesOf(work("icons/new/one.ico")), expected);
    EXPECT_EQ(bytesOf(work("icons/new/two.jpg.ico")), expected);
    // Both levels of icons/new are created, and nothing is written for the two failures.
    EXPECT_EQ(workFiles(), (std::vector<std::string>{"bad.bmp", "icons", "icons/new", "icons/new/one.ico",
                                                     "icons/new/two.jpg.ico", "one.bmp", "two.jpg.bmp"}));
}

TEST_F(ConvertRun, OneWorkerGoingFromLargeToSmallPicturesMixesNothingUp) {
    // One worker reads every picture into the memory of the one before; a
    // short picture after a long one must not see the long one's tail.
    auto gradient = [](int w, int h, int seed) {
        return makeBmp(w, h, [=](int x, int y) {
            return yz::imaging::Rgb{static_cast<std::uint8_t>(x * 7 + seed), static_cast<std::uint8_t>(y * 5),
                                    static_cast<std::uint8_t>(seed * 3)};
        });
    };
    // Sizes fall from 300x200 to 20x30. A broken file comes next, then 90x90, so each read follows
    // a larger or failed one.
    const ByteBuffer large = gradient(300, 200, 1), small = gradient(20, 30, 2), middle = gradient(90, 90, 3);
    put("a-large.bmp", large);
    put("b-small.bmp", small);
    // The first 100 bytes of the large BMP: its header but almost none of its pixels.
    put("c-broken.bmp", ByteBuffer(large.begin(), large.begin() + 100));
    put("d-middle.bmp", middle);
    // --jobs 1 leaves a single worker to take the pictures in turn.
    const Outcome r = run({"--jobs", "1", "-o", "out/", "a-large.bmp", "b-small.bmp", "c-broken.bmp", "d-middle.bmp"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // Each good picture must equal the engine's icon of that picture alone.
    EXPECT_EQ(bytesOf(work("out/a-large.ico")), programIcon(large, 48, 35, true, {}));
    EXPECT_EQ(bytesOf(work("out/b-small.ico")), programIcon(small, 48, 35, true, {}));
    EXPECT_FALSE(fs::exists(work("out/c-broken.ico")));
    EXPECT_EQ(bytesOf(work("out/d-middle.ico")), programIcon(middle, 48, 35, true, {}));
}

TEST_F(ConvertRun, BatchThatSucceedsSaysSoAndExitsZero) {
    put("a.bmp", redSquareOnWhite());
    fs::create_directory(work("sub"));
    put("sub/b.bmp", redSquareOnWhite());
    fs::create_directory(work("icons"));
    // Options may follow the pictures. A picture's folder is dropped from its icon name, so
    // sub/b.bmp becomes icons/b.ico.
    const Outcome r = run({"-o", "icons", "a.bmp", "sub/b.bmp", "--size", "16"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // On success stderr carries only the summary.
    EXPECT_EQ(r.err, "converted 2 of 2 pictures\n");
    EXPECT_EQ(fs::file_size(work("icons/a.ico")), 1150u);
    EXPECT_EQ(fs::file_size(work("icons/b.ico")), 1150u);
}

// An existing folder given to -o without a trailing slash still takes the icon.
TEST_F(ConvertRun, OnePictureIntoAnExistingFolderIsNamedAfterIt) {
    put("photo.bmp", redSquareOnWhite());
    fs::create_directory(work("icons"));
    EXPECT_EQ(run({"-o", "icons", "photo.bmp"}).exitCode, 0);
    // Default size 48, hence 9662 bytes.
    EXPECT_EQ(fs::file_size(work("icons/photo.ico")), 9662u);
}

TEST_F(ConvertRun, OutputsThatCannotTakeTheIconsAreRefusedBeforeAnyWork) {
    put("a.bmp", redSquareOnWhite());
    put("b.bmp", redSquareOnWhite());
    put("taken", ByteBuffer{'x'});
    // Rows: two pictures into a plain file; "taken/" naming a file; a folder that does not exist;
    // standard output for two pictures; standard input in a batch with no name for its icon; "-"
    // given twice.
    const std::vector<std::pair<std::vector<std::string>, std::string>> table{
        {{"-o", "taken", "a.bmp", "b.bmp"}, "taken: is not a folder"},
        {{"-o", "taken/", "a.bmp"}, "taken/: is not a folder"},
        {{"-o", "x.ico", "a.bmp", "b.bmp"}, "x.ico: no such folder"},
        {{"-o", "-", "a.bmp", "b.bmp"}, "exactly one picture"},
        {{"-o", "out/", "a.bmp", "-"}, "standard input needs a name"},
        {{"-o", "x.ico", "-", "-"}, "more than once"},
    };
    for (const auto& [args, mentions] : table) {
        const Outcome r = run(args);
        EXPECT_EQ(r.exitCode, 2) << args[1];
        EXPECT_NE(r.err.find(mentions), std::string::npos) << r.err;
        // args[1], the -o target, tells which row failed; the folder must be unchanged.
        EXPECT_EQ(workFiles(), (std::vector<std::string>{"a.bmp", "b.bmp", "taken"})) << args[1];
    }
}

TEST_F(ConvertRun, PicturesOfOneNameEachGetAnIconAndAreToldWhichInTheOrderGiven) {
    // The first NAME.ico goes to the first picture of that name whether or
    // not it converts, so names never depend on what fails.
    put("a.bmp", ByteBuffer{'B', 'M'});
    fs::create_directory(work("sub"));
    put("sub/a.bmp", redSquareOnWhite());
    put("a.jpg", redSquareOnWhite());
    put("a-2.bmp", redSquareOnWhite());
    // a.bmp is not a picture, yet it keeps out/a.ico.
    const Outcome r = run({"-o", "out/", "a.bmp", "sub/a.bmp", "a.jpg", "a-2.bmp"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("yzicon-convert: a.bmp: "), std::string::npos) << r.err;
    // Duplicates take the next free suffix in the order given: sub/a.bmp gets a-2 and a.jpg gets
    // a-3. a-2.bmp finds its own name taken, so it gets a-2-2.
    for (const char* said : {"yzicon-convert: sub/a.bmp: out/a.ico is the icon of a.bmp; this one is out/a-2.ico\n",
                             "yzicon-convert: a.jpg: out/a.ico is the icon of a.bmp; this one is out/a-3.ico\n",
                             "yzicon-convert: a-2.bmp: out/a-2.ico is the icon of sub/a.bmp; this one is out/a-2-2.ico\n",
                             "converted 3 of 4 pictures\n"})
        EXPECT_NE(r.err.find(said), std::string::npos) << said << " not in " << r.err;
    // a.bmp failed, so its reserved out/a.ico is never written.
    EXPECT_FALSE(fs::exists(work("out/a.ico")));
    for (const char* icon : {"out/a-2.ico", "out/a-3.ico", "out/a-2-2.ico"})
        EXPECT_EQ(fs::file_size(work(icon)), 9662u) << icon;
}

// ---------------------------------------------------------------------------
// Standard input and output.

TEST_F(ConvertRun, StandardInputToStandardOutputFromAFileAndFromAPipe) {
    const ByteBuffer picture = redSquareOnWhite();
    put("square.bmp", picture);
    const ByteBuffer expected = programIcon(picture, 48, 35, true, {});
    // "-" both ways: the picture is read as standard input and the icon written to standard
    // output.
    const Outcome fromFile = runConverter({"-", "-o", "-"}, work(""), dir_, work("square.bmp"));
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
    EXPECT_EQ(ByteBuffer(fromFile.out.begin(), fromFile.out.end()), expected);
    EXPECT_EQ(fromFile.err, "");
#ifndef _WIN32
    // The same run through a shell pipe. The streams are captured into dir_, outside the work
    // folder, so they never appear in workFiles.
    const std::string command = "cd '" + work("").string() + "' && cat square.bmp | '" YZICON_CONVERT_PATH
                                "' - -o - >'" + (dir_ / "stdout").string() + "' 2>'" + (dir_ / "stderr").string() +
                                "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << slurp(dir_ / "stderr");
    EXPECT_EQ(bytesOf(dir_ / "stdout"), expected);
    EXPECT_EQ(slurp(dir_ / "stderr"), "");
#endif
    // A picture from standard input can also become an icon file, and its
    // failures are told as standard input's.
    put("junk", ByteBuffer{'j', 'u', 'n', 'k'});
    // junk is not a picture, so this run must fail.
    const Outcome junk = runConverter({"-o", "junk.ico", "-"}, work(""), dir_, work("junk"));
    EXPECT_EQ(junk.exitCode, 1);
    // The failure is told as "(standard input)" rather than under a file name.
    EXPECT_EQ(junk.err.rfind("yzicon-convert: (standard input): ", 0), 0u) << junk.err;
    // No junk.ico, and no temporary file.
    EXPECT_EQ(workFiles(), (std::vector<std::string>{"junk", "square.bmp"}));
}

// ---------------------------------------------------------------------------
// Never over an input.

struct SameFile {
    const char* name;
    std::vector<std::string> args;
    std::string refused;  // the icon named in the refusal
    // Files expected after the run, each 9662 bytes.
    std::vector<std::string> written;
};

void PrintTo(const SameFile& s, std::ostream* out) { *out << s.name; }

class ConvertRunSameFile : public ConvertRun, public testing::WithParamInterface<SameFile> {};

TEST_P(ConvertRunSameFile, AnInputIsNeverWrittenOverAndTheOthersGoOn) {
    const SameFile& s = GetParam();
    fs::create_directory(work("icons"));
    put("icons/b.bmp", redSquareOnWhite());
    // Any bytes will do as the input icon: it is refused before it is read
    // back, and must come out exactly as it went in.
    const ByteBuffer icon = programIcon(redSquareOnWhite(), 16, 35, true, {});
    put("icons/a.ico", icon);
    // A link that cannot be made only skips ThroughALink; the other cases go on without link.ico.
    std::error_code noLinks;
    fs::create_symlink("a.ico", work("icons/link.ico"), noLinks);
    if (noLinks && std::string(s.name) == "ThroughALink") GTEST_SKIP() << "no symbolic links here: " << noLinks.message();
    // hard.ico shares a.ico's file, so writing to it would change the input even though the names
    // differ.
    fs::create_hard_link(work("icons/a.ico"), work("icons/hard.ico"));
    // Taken after both links exist, so they are part of the expected listing.
    const auto before = workFiles();

    const Outcome r = run(s.args);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find(s.refused + ": is one of the pictures being converted; not written over"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(bytesOf(work("icons/a.ico")), icon);
    // The listing before the run plus the icons written, sorted to match workFiles.
    auto after = before;
    for (const std::string& name : s.written) {
        EXPECT_EQ(fs::file_size(work(name)), 9662u) << name;
        after.push_back(name);
    }
    std::sort(after.begin(), after.end());
    EXPECT_EQ(workFiles(), after) << "a temporary file was left behind";
}

// An input reached by its own name, in a folder run where b.bmp still converts, through a symbolic
// link and through a hard link. The folder case builds its refused name with fs::path, so the
// separator is the platform's.
INSTANTIATE_TEST_SUITE_P(
    Table, ConvertRunSameFile,
    testing::Values(SameFile{"ItsOwnName", {"-o", "icons/a.ico", "icons/a.ico"}, "icons/a.ico", {}},
                    SameFile{"AFolderIntoItself", {"-o", "icons", "icons/a.ico", "icons/b.bmp"},
                             utf8(fs::path("icons") / "a.ico"),
                             {"icons/b.ico"}},
                    SameFile{"ThroughALink", {"-o", "icons/link.ico", "icons/a.ico"}, "icons/link.ico", {}},
                    SameFile{"AHardLink", {"-o", "icons/hard.ico", "icons/a.ico"}, "icons/hard.ico", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Names as they are printed.

TEST_F(ConvertRun, ControlCharactersInNamesArePrintedEscaped) {
    put("ok.bmp", redSquareOnWhite());
    // A newline, an escape sequence, a carriage return and DEL inside a file name.
    const std::string hostile = "bad\nname\033[2J\r\x7f.bmp";
    put(hostile, ByteBuffer{'B', 'M'});
    const Outcome r = run({"-o", "out/", "ok.bmp", hostile});
    EXPECT_EQ(r.exitCode, 1);
    // Control characters come out as backslash escapes: \n, \r, and octal \033 and \177.
    EXPECT_NE(r.err.find("yzicon-convert: bad\\nname\\033[2J\\r\\177.bmp: "), std::string::npos) << r.err;
    // Only newline and bytes from 0x20 up, except 0x7f, may appear. Bytes above 0x7f pass, so
    // UTF-8 names survive.
    for (const char c : r.err)
        EXPECT_TRUE(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)) << int(c) << " in " << r.err;
}

TEST_F(ConvertRun, ChineseNamesWorkForPicturesFoldersAndMessages) {
    // Names are UTF-8 on the command line and in messages whatever the
    // system's own encoding of them (UTF-16 on Windows).
    const fs::path folder = dir_ / "work";
    const ByteBuffer picture = redSquareOnWhite();
    // u8 literals make the same UTF-8 name on every platform.
    writeBytes(folder / fs::path(u8"照片 一.bmp"), picture);
    // 图标/ does not exist yet and is created for the icon.
    const Outcome r = run({"-o", "图标/", "照片 一.bmp", "不存在.bmp"});
    EXPECT_EQ(r.exitCode, 1);
    // All of stderr is fixed: the missing file with the system's reason, then the summary.
    EXPECT_EQ(r.err, "yzicon-convert: 不存在.bmp: cannot open: No such file or directory\nconverted 1 of 2 pictures\n");
    // The icon takes the picture's name inside the new folder.
    EXPECT_EQ(bytesOf(folder / fs::path(u8"图标") / fs::path(u8"照片 一.ico")), programIcon(picture, 48, 35, true, {}));
}

}  // namespace
