// Reading pictures into the converter's own memory: bounded reads that never
// block, memory from an earlier picture used again. (A file longer than it
// says it is, the rest of what the shared reader refuses, and writing icons
// are in tests/files.)

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "convert/picture_files.h"
#include "support/run_converter.h"

namespace yz::convert {
namespace {

namespace fs = std::filesystem;

class ConvertFiles : public test::InTemporaryFolder {
protected:
    std::string put(const std::string& name, std::size_t bytes) {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
        return test::utf8(path);
    }
};

TEST_F(ConvertFiles, ReadsAFileUpToTheCapAndRefusesOneByteMore) {
    const FileRead atCap = readPictureFileBytes(put("cap", 100), 100);
    ASSERT_TRUE(atCap.ok()) << atCap.error;
    EXPECT_EQ(atCap.value.size(), 100u);
    const FileRead over = readPictureFileBytes(put("over", 101), 100);
    EXPECT_FALSE(over.ok());
    EXPECT_TRUE(over.value.empty());
    EXPECT_NE(over.error.find("larger than"), std::string::npos) << over.error;
}

TEST_F(ConvertFiles, MemoryOfAnEarlierPictureIsUsedAgainButNotPastTheCap) {
    FileRead first = readPictureFileBytes(put("large", std::size_t{4} << 20));
    ASSERT_TRUE(first.ok()) << first.error;
    const std::uint8_t* const memory = first.value.data();
    FileRead second = readPictureFileBytes(put("small", 100), kMaxPictureFileBytes, std::move(first.value));
    ASSERT_TRUE(second.ok()) << second.error;
    EXPECT_EQ(second.value.data(), memory);
    EXPECT_EQ(std::string(second.value.view().begin(), second.value.view().end()), std::string(100, 'x'));
    // Room left from the larger picture does not lift the cap.
    const FileRead capped = readPictureFileBytes(put("over", 101), 100, std::move(second.value));
    EXPECT_FALSE(capped.ok());
    EXPECT_NE(capped.error.find("larger than"), std::string::npos) << capped.error;
}

TEST_F(ConvertFiles, ReadsAnEmptyFileAsNoBytes) {
    const FileRead empty = readPictureFileBytes(put("empty", 0));
    EXPECT_TRUE(empty.ok());
    EXPECT_TRUE(empty.value.empty());
}

TEST_F(ConvertFiles, RefusesWhatIsNotARegularFileWithoutBlocking) {
#ifdef _WIN32
    // A device; no file on a disk.
    const fs::path fifo = "NUL";
#else
    const fs::path fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO with no writer would block an ordinary open or read for ever.
#endif
    std::vector<std::pair<fs::path, const char*>> refused{
        {fifo, "not a regular file"}, {dir_, "folder"}, {dir_ / "missing", "cannot open"}};
#ifndef _WIN32
    // The kernel's files claim to be regular and empty, and some never end.
    if (fs::exists("/proc/self/status")) refused.emplace_back("/proc/self/status", "kernel");
#endif
    for (const auto& [path, why] : refused) {
        const FileRead read = readPictureFileBytes(test::utf8(path));
        EXPECT_FALSE(read.ok()) << path;
        EXPECT_NE(read.error.find(why), std::string::npos) << read.error;
    }
}

}  // namespace
}  // namespace yz::convert
