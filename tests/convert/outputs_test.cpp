// Every file the converter writes goes out one way: never over one of the
// pictures of the run, whatever name leads to it, and never through a link
// someone left in a folder the converter fills.

#include <gtest/gtest.h>

#include "support/run_converter.h"

namespace {

using namespace yz::test;
using yz::ByteBuffer;

class ConvertOutputs : public InWorkFolder {
protected:
    void SetUp() override {
        InWorkFolder::SetUp();
        if (HasFatalFailure()) return;
        picture_ = redSquareOnWhite();
        writeBytes(work("in.bmp"), picture_);
    }

    // A symbolic link at `at` to `to`; false where the system makes none.
    // Windows' links are reparse points that Wine keeps its own way, and
    // are not tried there.
    static bool link(const fs::path& to, const fs::path& at) {
#ifdef _WIN32
        (void)to, (void)at;
        return false;
#else
        std::error_code ec;
        fs::create_symlink(to, at, ec);
        return !ec;
#endif
    }

    ByteBuffer picture_;
};

// ---------------------------------------------------------------------------
// The preview sheet: the same checks as the icon, before anything is written.

struct PreviewCase {
    const char* name;
    std::vector<std::string> args;
    const char* made;  // how the other name of the picture is made: "", "link" or "hard"
    int exitCode;
    std::string error;
};

void PrintTo(const PreviewCase& c, std::ostream* out) { *out << c.name; }

class ConvertOutputsPreview : public ConvertOutputs, public testing::WithParamInterface<PreviewCase> {};

TEST_P(ConvertOutputsPreview, NeverLandsOnThePictureOrTheIcon) {
    const PreviewCase& c = GetParam();
    if (std::string(c.made) == "link" && !link("in.bmp", work("other.bmp"))) GTEST_SKIP() << "no symbolic links here";
    if (std::string(c.made) == "hard") fs::create_hard_link(work("in.bmp"), work("other.bmp"));
    auto before = workFiles();

    const Outcome r = run(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_EQ(r.err, c.error);
    EXPECT_EQ(bytesOf(work("in.bmp")), picture_);
    // Refused before any work: not even the icon is written.
    EXPECT_EQ(workFiles(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConvertOutputsPreview,
    testing::Values(
        PreviewCase{"OverThePicture", {"--preview", "in.bmp", "-o", "out.ico", "in.bmp"}, "", 1,
                    "yzicon-convert: in.bmp: is one of the pictures being converted; not written over\n"},
        PreviewCase{"ThroughALinkToThePicture", {"--preview", "other.bmp", "-o", "out.ico", "in.bmp"}, "link", 1,
                    "yzicon-convert: other.bmp: is one of the pictures being converted; not written over\n"},
        PreviewCase{"ThroughAHardLink", {"--preview", "other.bmp", "-o", "out.ico", "in.bmp"}, "hard", 1,
                    "yzicon-convert: other.bmp: is one of the pictures being converted; not written over\n"},
        PreviewCase{"OverTheIcon", {"--preview", "out.ico", "-o", "out.ico", "in.bmp"}, "", 2,
                    "yzicon-convert: out.ico: is the icon's own name (-o); give the preview sheet a name of its "
                    "own\n"},
        PreviewCase{"OverTheIconByAnotherPath", {"--preview", "./out.ico", "-o", "out.ico", "in.bmp"}, "", 2,
                    "yzicon-convert: ./out.ico: is the icon's own name (-o); give the preview sheet a name of its "
                    "own\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConvertOutputs, APreviewBesideTheIconIsWritten) {
    const Outcome r = run({"--preview", "sheet.png", "-o", "out.ico", "in.bmp"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(slurp(work("sheet.png")).substr(1, 3), "PNG");
    EXPECT_EQ(slurp(work("out.ico")).substr(0, 4), std::string("\0\0\1\0", 4));
}

// ---------------------------------------------------------------------------
// Links planted in a folder the converter fills.

TEST_F(ConvertOutputs, LinksPlantedInAFaviconFolderAreRefusedNeverFollowed) {
    // Files elsewhere that a planted link would have the converter replace.
    fs::create_directory(dir_ / "elsewhere");
    const std::vector<std::string> planted{"favicon.ico", "site.webmanifest", "icon-192.png"};
    fs::create_directory(work("site"));
    for (const std::string& name : planted) {
        writeBytes(dir_ / "elsewhere" / name, ByteBuffer{'m', 'i', 'n', 'e'});
        if (!link(dir_ / "elsewhere" / name, work("site/" + name))) GTEST_SKIP() << "no symbolic links here";
    }
    writeBytes(work("site/icon-512.png"), ByteBuffer{'o', 'l', 'd'});
    const auto before = workFiles();

    const Outcome r = run({"--favicon", "site", "in.bmp"});
    EXPECT_EQ(r.exitCode, 1);
    // One line, naming the first link met.
    EXPECT_EQ(r.err, "yzicon-convert: in.bmp: " + utf8(fs::path("site") / "favicon.ico") +
                         ": is a symbolic link; not followed\n");
    for (const std::string& name : planted) {
        EXPECT_EQ(slurp(dir_ / "elsewhere" / name), "mine") << name;
        EXPECT_TRUE(fs::is_symlink(work("site/" + name))) << name;
    }
    // The set is written whole or not at all: not one file of it changed.
    EXPECT_EQ(slurp(work("site/icon-512.png")), "old");
    EXPECT_EQ(workFiles(), before) << "a file was written, or a temporary one left";
}

TEST_F(ConvertOutputs, ALinkInAFaviconFolderToThePictureIsRefused) {
    fs::create_directory(work("site"));
    if (!link(work("in.bmp"), work("site/icon-512.png"))) GTEST_SKIP() << "no symbolic links here";
    fs::create_hard_link(work("in.bmp"), work("site/favicon.ico"));
    const Outcome r = run({"--favicon", "site", "in.bmp"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "yzicon-convert: in.bmp: " + utf8(fs::path("site") / "favicon.ico") +
                         ": is one of the pictures being converted; not written over\n");
    EXPECT_EQ(bytesOf(work("in.bmp")), picture_);
}

TEST_F(ConvertOutputs, ALinkPlantedInABatchFolderIsRefusedAndTheOthersGoOn) {
    writeBytes(work("second.bmp"), picture_);
    fs::create_directory(work("icons"));
    writeBytes(dir_ / "target", ByteBuffer{'m', 'i', 'n', 'e'});
    if (!link(dir_ / "target", work("icons/in.ico"))) GTEST_SKIP() << "no symbolic links here";
    const Outcome r = run({"-o", "icons/", "in.bmp", "second.bmp"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "yzicon-convert: in.bmp: icons/in.ico: is a symbolic link; not followed\n"
                     "converted 1 of 2 pictures\n");
    EXPECT_EQ(slurp(dir_ / "target"), "mine");
    EXPECT_EQ(fs::file_size(work("icons/second.ico")), 9662u);
}

TEST_F(ConvertOutputs, ALinkTheUserNamesIsWrittenThrough) {
    // -o names the link itself: the user's word, as before.
    writeBytes(dir_ / "target.ico", ByteBuffer{'o', 'l', 'd'});
    if (!link(dir_ / "target.ico", work("named.ico"))) GTEST_SKIP() << "no symbolic links here";
    const Outcome r = run({"-o", "named.ico", "in.bmp"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(work("named.ico")));
    EXPECT_EQ(fs::file_size(dir_ / "target.ico"), 9662u);
}

}  // namespace
