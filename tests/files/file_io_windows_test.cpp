// Writing files where Windows attributes apply: a read-only file is not
// replaced, though the folder would let it be.

#include <windows.h>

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

class FileIoWindows : public test::InTemporaryFolder {};

TEST_F(FileIoWindows, WriteRefusesAReadOnlyFileAndLeavesItAsItWas) {
    const fs::path target = dir_ / "locked.ico";
    const ByteBuffer old(20, 0x33);
    writeBytes(target, old);
    ASSERT_TRUE(::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    const Status written = writeFileAtomically(utf8(target), ByteBuffer{1});
    EXPECT_EQ(written.error, "cannot be replaced: Permission denied");
    EXPECT_EQ(bytesOf(target), old);
    EXPECT_EQ(entries(dir_), 1u) << "the temporary file was left behind";
    ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FileIoWindows, ADeviceNameIsNeitherReadNorReplaced) {
    // NUL is a device in every folder; it is no picture and no icon.
    const FileContent read = readRegularFile("NUL", 100);
    EXPECT_EQ(read.error, "is not a regular file");
    EXPECT_EQ(writeFileAtomically(utf8(dir_ / "NUL"), ByteBuffer{1}).error, "is not a regular file");
    EXPECT_EQ(entries(dir_), 0u);
}

}  // namespace
}  // namespace yz
