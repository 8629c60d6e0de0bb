// Saving as the converter's process ends early: interrupted half-way through
// a save, or stopped by a limit on file size. Neither may leave a temporary
// file, and a size limit is an ordinary failure of one picture.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/run_converter.h"

namespace {

using namespace yz::test;

// Noise, which no encoder can shrink: its icon entries and PNGs are large.
ByteBuffer noise() {
    return makeBmp(256, 256, [](int x, int y) {
        const std::uint32_t h = (x * 0x9E3779B1u) ^ (y * 0x85EBCA77u) ^ (x * y * 0xC2B2AE3Du);
        return yz::imaging::Rgb{static_cast<std::uint8_t>(h >> 8), static_cast<std::uint8_t>(h >> 16),
                                static_cast<std::uint8_t>(h >> 24)};
    });
}

class ConvertSave : public InWorkFolder {
protected:
    void SetUp() override {
        InWorkFolder::SetUp();
        if (HasFatalFailure()) return;
        writeBytes(work("a.bmp"), redSquareOnWhite());
        writeBytes(work("b.bmp"), redSquareOnWhite());
    }

    // Starts the converter in the work folder with extra environment and an
    // optional limit on file size; stderr goes to a file outside it.
    pid_t start(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                rlim_t fileSizeLimit = RLIM_INFINITY) {
        std::vector<std::string> argv{YZICON_CONVERT_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> env;
        // The shim is preloaded ahead of a sanitizer's runtime, which that
        // runtime must be told to allow.
        std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string_view entry = *e;
            if (entry.starts_with("ASAN_OPTIONS="))
                asan += ":" + std::string(entry.substr(13));
            else
                env.emplace_back(entry);
        }
        env.push_back(asan);
        env.insert(env.end(), environment.begin(), environment.end());
        std::vector<char*> cargs, cenv;
        for (auto& a : argv) cargs.push_back(a.data());
        cargs.push_back(nullptr);
        for (auto& e : env) cenv.push_back(e.data());
        cenv.push_back(nullptr);
        const std::string folder = (dir_ / "work").string(), err = (dir_ / "stderr").string();
        const pid_t pid = ::fork();
        if (pid == 0) {
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (errFd < 0 || ::dup2(errFd, 2) < 0 || ::chdir(folder.c_str()) != 0 ||
                ::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(126);
            ::execve(cargs[0], cargs.data(), cenv.data());
            ::_exit(127);
        }
        return pid;
    }

};

struct Interruption {
    const char* name;
    int signal;
    bool unnamedTemporaries;  // whether the file system offers them
};

void PrintTo(const Interruption& i, std::ostream* out) { *out << i.name; }

class ConvertSaveInterrupted : public ConvertSave, public testing::WithParamInterface<Interruption> {};

TEST_P(ConvertSaveInterrupted, LeavesTheOldIconAndNoTemporaryFile) {
    const Interruption& c = GetParam();
    writeBytes(dir_ / "work" / "a.ico", ByteBuffer{'o', 'l', 'd'});
    const fs::path mark = dir_ / "fsync-started";
    std::vector<std::string> environment{"LD_PRELOAD=" YZICON_SLOW_SAVE_SHIM,
                                         "YZICON_SHIM_FSYNC_MARK=" + mark.string()};
    if (!c.unnamedTemporaries) environment.push_back("YZICON_SHIM_NO_TMPFILE=1");
    const pid_t pid = start({"-o", "a.ico", "a.bmp"}, environment);
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(mark) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool saving = fs::exists(mark);
    ::kill(pid, c.signal);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(saving) << "the save never reached fsync: " << slurp(dir_ / "stderr");
    // Ended by the signal itself, as a shell expects of an interrupted command.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status) << ": " << slurp(dir_ / "stderr");
    EXPECT_EQ(WTERMSIG(status), c.signal);
    EXPECT_EQ(slurp(dir_ / "work" / "a.ico"), "old");
    EXPECT_EQ(workFiles(), (std::vector<std::string>{"a.bmp", "a.ico", "b.bmp"}));
}

INSTANTIATE_TEST_SUITE_P(Table, ConvertSaveInterrupted,
                         testing::Values(Interruption{"Sigint", SIGINT, true},
                                         Interruption{"Sigterm", SIGTERM, true},
                                         Interruption{"SigintWithoutUnnamedFiles", SIGINT, false},
                                         Interruption{"SigtermWithoutUnnamedFiles", SIGTERM, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConvertSave, WithoutUnnamedTemporaryFilesANamedOneIsRenamedIntoPlace) {
    writeBytes(dir_ / "work" / "a.ico", ByteBuffer{'o', 'l', 'd'});
    const pid_t pid = start({"-o", "a.ico", "a.bmp"}, {"LD_PRELOAD=" YZICON_SLOW_SAVE_SHIM, "YZICON_SHIM_NO_TMPFILE=1"});
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << slurp(dir_ / "stderr");
    EXPECT_EQ(fs::file_size(dir_ / "work" / "a.ico"), 9662u);
    EXPECT_EQ(workFiles(), (std::vector<std::string>{"a.bmp", "a.ico", "b.bmp"}));
}

TEST_F(ConvertSave, AFileSizeLimitFailsOneIconWithAMessageAndTheBatchGoesOn) {
    // Noise makes a large 256 entry; a flat picture a small one. Under the
    // limit the first icon cannot be written, the next one can.
    writeBytes(dir_ / "work" / "noise.bmp", noise());
    writeBytes(dir_ / "work" / "flat.bmp", makeBmp(64, 64, [](int, int) { return yz::imaging::Rgb{200, 30, 30}; }));
    const pid_t pid = start({"--sizes", "16,256", "-o", "out/", "noise.bmp", "flat.bmp"}, {}, 20000);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    const std::string err = slurp(dir_ / "stderr");
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status) << ": " << err;
    EXPECT_EQ(WEXITSTATUS(status), 1) << err;
    EXPECT_EQ(err, "yzicon-convert: noise.bmp: out/noise.ico: cannot write: File too large\n"
                   "converted 1 of 2 pictures\n");
    EXPECT_LT(fs::file_size(dir_ / "work" / "out" / "flat.ico"), 20000u);
    EXPECT_EQ(workFiles(), (std::vector<std::string>{"a.bmp", "b.bmp", "flat.bmp", "noise.bmp", "out", "out/flat.ico"}));
}

TEST_F(ConvertSave, AFaviconSetThatCannotBeWrittenWholeLeavesTheOldSetWhole) {
    // A limit on file size stands for a full disk: favicon.ico fits under
    // it, the PNGs of a noisy picture do not, so the set fails part-way
    // through the writing.
    writeBytes(dir_ / "work" / "noise.bmp", noise());
    const std::vector<std::string> set{"apple-touch-icon.png", "favicon.html", "favicon.ico", "icon-192.png",
                                       "icon-512-maskable.png", "icon-512.png", "site.webmanifest"};
    fs::create_directory(dir_ / "work" / "site");
    for (const std::string& name : set) writeBytes(dir_ / "work" / "site" / name, yz::ByteBuffer{'o', 'l', 'd'});
    const auto before = workFiles();

    const pid_t pid = start({"--favicon", "site", "noise.bmp"}, {}, 20000);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    const std::string err = slurp(dir_ / "stderr");
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status) << ": " << err;
    EXPECT_EQ(WEXITSTATUS(status), 1) << err;
    EXPECT_EQ(err, "yzicon-convert: noise.bmp: site/apple-touch-icon.png: cannot write: File too large\n");
    for (const std::string& name : set) EXPECT_EQ(slurp(dir_ / "work" / "site" / name), "old") << name;
    EXPECT_EQ(workFiles(), before) << "a temporary file was left behind";

    // Without the limit the same set replaces every old file.
    const pid_t again = start({"--favicon", "site", "noise.bmp"}, {});
    ASSERT_GT(again, 0);
    ASSERT_EQ(::waitpid(again, &status, 0), again);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << slurp(dir_ / "stderr");
    for (const std::string& name : set) EXPECT_NE(slurp(dir_ / "work" / "site" / name), "old") << name;
    EXPECT_EQ(workFiles(), before);
}

}  // namespace
