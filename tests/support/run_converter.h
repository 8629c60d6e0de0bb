#pragma once

// What the converter's tests share: running the built yzicon-convert, files
// in and out, and a fixture picture made on the spot.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "base/byte_buffer.h"
#include "imaging/render.h"
#include "support/bmp_picture.h"

namespace yz::test {

namespace fs = std::filesystem;
using yz::ByteBuffer;

struct Outcome {
    int exitCode = -1;
    std::string err;
    std::string out;
};

inline std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline ByteBuffer bytesOf(const fs::path& path) {
    const std::string text = slurp(path);
    return ByteBuffer(text.begin(), text.end());
}

inline void writeBytes(const fs::path& path, const ByteBuffer& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// White all round, a red square in the middle half.
inline ByteBuffer redSquareOnWhite() { return framedBmp(64, {255, 255, 255}, {255, 0, 0}); }

// A fresh folder for each test, removed after it.
class InTemporaryFolder : public testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        for (int attempt = 0; attempt < 100 && dir_.empty(); ++attempt) {
            const fs::path candidate = fs::temp_directory_path() / ("yzicon-test-" + std::to_string(random()));
            std::error_code ec;
            if (fs::create_directory(candidate, ec)) dir_ = candidate;
        }
        ASSERT_FALSE(dir_.empty()) << "cannot create a folder in " << fs::temp_directory_path();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // What a folder holds, hidden files included.
    static std::size_t entries(const fs::path& folder) {
        return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
    }

    // Everything under the test's work folder, files and folders, as paths
    // relative to it with "/" between names, sorted.
    std::vector<std::string> workFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(dir_ / "work"))
            names.push_back(fs::relative(entry.path(), dir_ / "work").generic_string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
};

// The same path as UTF-8, as the program and the converter take names.
inline std::string utf8(const fs::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

}  // namespace yz::test

// runProgram(argv, cwd, out, err): the system's own way to start a program.
#ifdef _WIN32
#include "support/run_program_windows.h"
#else
#include "support/run_program_posix.h"
#endif

namespace yz::test {

#ifdef YZICON_CONVERT_PATH
// Runs the built converter in folder cwd, its stdout and stderr captured
// through files in captureDir, its stdin the file in when one is given.
inline Outcome runConverter(const std::vector<std::string>& args, const fs::path& cwd, const fs::path& captureDir,
                            const fs::path& in = {}) {
    std::vector<std::string> argv{YZICON_CONVERT_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    const fs::path outPath = captureDir / "stdout", errPath = captureDir / "stderr";
    Outcome result;
    result.exitCode = runProgram(argv, cwd, outPath, errPath, in);
    if (result.exitCode < 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
        return result;
    }
    result.out = slurp(outPath);
    result.err = slurp(errPath);
    return result;
}

// A fresh folder for each test with a work folder in it, where the
// converter runs with its stdout and stderr captured in files outside, so
// that the work folder holds only what the converter made.
class InWorkFolder : public InTemporaryFolder {
protected:
    void SetUp() override {
        InTemporaryFolder::SetUp();
        if (HasFatalFailure()) return;
        fs::create_directory(dir_ / "work");
    }

    fs::path work(const std::string& name) const { return dir_ / "work" / name; }
    Outcome run(const std::vector<std::string>& args) const { return runConverter(args, work(""), dir_); }
};
#endif

}  // namespace yz::test
