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

TEST_F(FileIo, WriteRefusesAFolderAndAMissingFolderAndLeavesNothing) {
    fs::create_directory(dir_ / "taken");
    EXPECT_FALSE(writeFileAtomically((dir_ / "taken").string(), ByteBuffer{1}).ok());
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

}  // namespace
}  // namespace yz
