// The file handling the program and the converter share: a read bounded
// whatever memory it goes into, and a write that leaves either the old file
// or the whole new one. What depends on the system (permissions, links) is
// in file_io_posix_test.cpp and file_io_windows_test.cpp.

#include <gtest/gtest.h>

#include <filesystem>

#include "files/file_io.h"
#include "support/run_converter.h"

namespace yz {
namespace {

namespace fs = std::filesystem;
using test::bytesOf;
using test::utf8;
using test::writeBytes;

class FileIo : public test::InTemporaryFolder {};

TEST_F(FileIo, ReadIntoABufferFollowsAFileLongerThanItsStatedSizeUpToTheCap) {
    // /proc files say they are empty and are not.
    if (!fs::exists("/proc/self/maps")) GTEST_SKIP() << "no /proc";
    const FileContent whole = readRegularFile("/proc/self/maps", std::uint64_t{1} << 20);
    ASSERT_EQ(whole.error, "");
    ASSERT_GT(whole.value.size(), 0u);
    EXPECT_EQ(whole.value.back(), '\n');
    const FileContent capped = readRegularFile("/proc/self/maps", 16);
    EXPECT_TRUE(capped.value.empty());
    EXPECT_NE(capped.error.find("larger than"), std::string::npos) << capped.error;
}

TEST_F(FileIo, ReadNeverUsesRoomBeyondTheCap) {
    if (!fs::exists("/proc/self/maps")) GTEST_SKIP() << "no /proc";
    // Memory from an earlier, larger file, offered whatever is asked.
    struct Roomy final : ReadDestination {
        ByteBuffer memory = ByteBuffer(std::size_t{1} << 20);
        std::span<std::uint8_t> makeRoom(std::size_t, std::size_t) override { return memory; }
    } roomy;
    const BoundedRead read = readRegularFileInto("/proc/self/maps", 16, roomy);
    EXPECT_EQ(read.value, 0u);
    EXPECT_NE(read.error.find("larger than"), std::string::npos) << read.error;
}

// A picture file named by a person: what is read and what is refused, and
// why. What only POSIX systems have (FIFOs, /proc) is in
// file_io_posix_test.cpp.
struct PictureCase {
    const char* name;
    const char* path;  // in the test's folder; "" is no name at all
    std::uint64_t size;  // of the file put there first (a sparse one)
    std::uint64_t cap;
    const char* refusal;  // a part of the reason, or none when the file is read
};

void PrintTo(const PictureCase& c, std::ostream* out) { *out << c.name; }

class PictureFiles : public FileIo, public testing::WithParamInterface<PictureCase> {};

TEST_P(PictureFiles, AreReadWholeOrRefusedWithTheReason) {
    const PictureCase& c = GetParam();
    fs::create_directory(dir_ / "folder.bmp");
    std::string path;
    if (*c.path != '\0') {
        const fs::path file = dir_ / fs::path(reinterpret_cast<const char8_t*>(c.path));
        path = utf8(file);
        if (c.size > 0 && !fs::exists(file)) {
            writeBytes(file, ByteBuffer{0, 1, 2, 0xFF, 'B', 'M'});
            fs::resize_file(file, c.size);
        }
    }
    const FileContent read = readPictureFile(path, c.cap);
    if (c.refusal == nullptr) {
        ASSERT_EQ(read.error, "");
        ASSERT_EQ(read.value.size(), c.size);
        EXPECT_EQ(ByteBuffer(read.value.begin(), read.value.begin() + 6), (ByteBuffer{0, 1, 2, 0xFF, 'B', 'M'}));
    } else {
        EXPECT_NE(read.error.find(c.refusal), std::string::npos) << read.error;
        EXPECT_TRUE(read.value.empty());
    }
}

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

INSTANTIATE_TEST_SUITE_P(
    Table, PictureFiles,
    testing::Values(PictureCase{"ChineseName", "名字.bmp", 6, kMiB, nullptr},
                    PictureCase{"ExactlyTheCap", "cap.bmp", kMiB, kMiB, nullptr},
                    // Refused on its stated size, before anything is read.
                    PictureCase{"OneByteOverTheCap", "huge.bmp", kMiB + 1, kMiB, "larger than the limit of 1 MiB"},
                    PictureCase{"Missing", "missing.bmp", 0, kMiB, "cannot open"},
                    PictureCase{"Folder", "folder.bmp", 0, kMiB, "is a folder"},
                    PictureCase{"NoName", "", 0, kMiB, "has no name"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileIo, APictureReadUsesTheMemoryOfAnEarlierOneAgain) {
    ByteBuffer earlier(std::size_t{4} << 20, 0x55);
    const std::uint8_t* const memory = earlier.data();
    writeBytes(dir_ / "small.bmp", ByteBuffer(100, 'x'));
    FileContent read = readPictureFile(utf8(dir_ / "small.bmp"), 1000, std::move(earlier));
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.value, ByteBuffer(100, 'x'));
    EXPECT_EQ(read.value.data(), memory);
    // Refused, the memory is still there to be used again.
    const FileContent refused = readPictureFile(utf8(dir_ / "missing.bmp"), 1000, std::move(read.value));
    EXPECT_TRUE(refused.value.empty());
    EXPECT_EQ(refused.value.data(), memory);
}

TEST_F(FileIo, WriteRefusesAFolderAndAMissingFolderAndLeavesNothing) {
    fs::create_directory(dir_ / "taken");
    EXPECT_EQ(writeFileAtomically(utf8(dir_ / "taken"), ByteBuffer{1}).error, "is a folder");
    EXPECT_TRUE(fs::is_directory(dir_ / "taken"));
    EXPECT_EQ(entries(dir_), 1u) << "the temporary file was left behind";
    EXPECT_EQ(entries(dir_ / "taken"), 0u);
    EXPECT_FALSE(writeFileAtomically((dir_ / "no" / "such" / "folder.ico").string(), ByteBuffer{1}).ok());
    EXPECT_FALSE(writeFileAtomically("", ByteBuffer{1}).ok());
}

TEST_F(FileIo, AChineseNameIsWrittenReplacedAndReadBack) {
    // Names are UTF-8 however the system spells them underneath.
    const fs::path target = dir_ / fs::path(u8"图标 一.ico");
    ASSERT_EQ(writeFileAtomically(utf8(target), ByteBuffer{1, 2}).error, "");
    ASSERT_EQ(writeFileAtomically(utf8(target), ByteBuffer{3, 4, 5}).error, "");
    EXPECT_EQ(bytesOf(target), (ByteBuffer{3, 4, 5}));
    const FileContent read = readRegularFile(utf8(target), 100);
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.value, (ByteBuffer{3, 4, 5}));
    EXPECT_EQ(entries(dir_), 1u) << "the temporary file was left behind";
}

TEST_F(FileIo, APreparedFileChangesNothingUntilPlacedAndLeavesNothingUnplaced) {
    const fs::path a = dir_ / "a.ico", b = dir_ / "b.ico";
    writeBytes(a, ByteBuffer{1});
    Result<PreparedFile> prepared = prepareFile(utf8(a), ByteBuffer{2});
    ASSERT_EQ(prepared.error, "");
    EXPECT_EQ(bytesOf(a), ByteBuffer{1});
    EXPECT_EQ(entries(dir_), 2u) << "no temporary file beside the old one";

    // One prepared file given another's place is removed as it goes.
    Result<PreparedFile> other = prepareFile(utf8(b), ByteBuffer{3});
    ASSERT_EQ(other.error, "");
    prepared.value = std::move(other.value);
    EXPECT_EQ(entries(dir_), 2u) << "the temporary file given up was left behind";
    ASSERT_EQ(prepared.value.place().error, "");
    EXPECT_EQ(bytesOf(b), ByteBuffer{3});
    EXPECT_EQ(prepared.value.place().error, "has nothing to put in place");

    // One that goes unplaced leaves the old file and nothing else.
    {
        Result<PreparedFile> dropped = prepareFile(utf8(a), ByteBuffer{4});
        ASSERT_EQ(dropped.error, "");
    }
    EXPECT_EQ(bytesOf(a), ByteBuffer{1});
    EXPECT_EQ(entries(dir_), 2u) << "the temporary file was left behind";
}

}  // namespace
}  // namespace yz
